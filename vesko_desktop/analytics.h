#pragma once

#include "vesko_desktop/analytics/analytics_client.h"

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <chrono>
#include <cstdint>
#include <optional>
#include <qcoro/qcorotask.h>

namespace vesko {

class Clock;

// The application's lifecycle as analytics sees it; every state but resumed is out of the foreground.
enum class AppLifecycleState { resumed, inactive, hidden, paused, detached };

AppLifecycleState lifecycleStateOf(Qt::ApplicationState state);

// Reports which screen the user looks at and for how long, and when the app leaves the foreground:
// a screen view when a stretch on one screen starts in the foreground, and a "screen_time" event
// when it ends. No user identity is attached.
class DesktopAnalytics : public QObject {
    Q_OBJECT

public:
    using Token = std::uint64_t;

    // The client and the clock must outlive this object. The newest instance is the shared one while
    // it lives.
    DesktopAnalytics(AnalyticsClient& client, Clock& clock, QObject* parent = nullptr);
    ~DesktopAnalytics() override;

    // The shared instance, or null when start-up has made none.
    static DesktopAnalytics* instance();

    // The build's project key and ingestion host.
    static AnalyticsConfig configFromBuild();

    // Sets the client up; on failure logs it, and nothing is ever sent.
    QCoro::Task<> initialize(AnalyticsConfig config);

    Token show(const QString& name);
    void update(Token token, const QString& name);
    void hide(Token token);
    void didChangeAppLifecycleState(AppLifecycleState state);
    // The run ends: the running stretch ends as removed, then the client sends what waits. Runs when the
    // application quits; nothing is reported after it.
    void quit();

    bool isReady() const { return m_ready; }
    const std::optional<QString>& screen() const { return m_screen; }

private:
    void start();
    void finish(const char* reason);
    void send(const QString& event, const Json& properties);

    AnalyticsClient& m_client;
    Clock& m_clock;
    bool m_ready = false;
    bool m_foreground = true;
    std::optional<Token> m_owner;
    std::optional<QString> m_screen;
    std::optional<std::chrono::milliseconds> m_stopwatch; // when the running stopwatch started
    Token m_lastToken = 0;
};

// Shows `content` unchanged and reports it to analytics as the screen `name` from when it is first
// shown until it is destroyed; a new name reports a change of screen.
class DesktopTrackedScreen : public QWidget {
    Q_OBJECT

public:
    // Reports to `analytics`, or to the shared instance when none is given.
    DesktopTrackedScreen(QString name, QWidget* content, QWidget* parent = nullptr,
                         DesktopAnalytics* analytics = nullptr);
    ~DesktopTrackedScreen() override;

    const QString& name() const { return m_name; }
    void setName(const QString& name);
    QWidget* content() const { return m_content; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QString m_name;
    QWidget* m_content;
    QPointer<DesktopAnalytics> m_analytics;
    std::optional<DesktopAnalytics::Token> m_token;
};

} // namespace vesko
