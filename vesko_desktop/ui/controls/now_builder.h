#pragma once

#include <QObject>
#include <chrono>
#include <functional>

class QTimer;
class QWidget;

namespace vesko {

// Rebuilds a countdown or "now" display once a second while it is ticking and its host is on screen.
// The builder reads the current time itself. The timer exists only while ticking and shown: turning
// ticking off or hiding the host cancels and forgets it; turning it on again starts a fresh one.
class NowBuilder : public QObject {
    Q_OBJECT

public:
    NowBuilder(QWidget* host, std::function<void()> build);

    // The synchronisation step: start a timer if ticking and none runs, cancel it if not ticking, and
    // leave a running timer alone (its period is not restarted).
    void setTicking(bool ticking);
    bool ticking() const { return m_ticking; }

    // Calls the builder now, as a rebuild of the host with new inputs does.
    void rebuildNow();

    // One second unless a test makes it shorter.
    void setInterval(std::chrono::milliseconds interval);
    // The running timer (objectName "nowTick"), null when none runs.
    QTimer* timer() const { return m_timer; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void sync();
    void cancel();

    QWidget* m_host;
    std::function<void()> m_build;
    bool m_ticking = false;
    std::chrono::milliseconds m_interval{1000};
    QTimer* m_timer = nullptr;
};

} // namespace vesko
