#pragma once

#include <QObject>
#include <functional>

namespace vesko {

// Turns any number of change notifications into one refresh on the next turn of the event loop.
// A notification that arrives during the refresh schedules one more.
class CoalescedRefresh : public QObject {
    Q_OBJECT

public:
    CoalescedRefresh(QObject* owner, std::function<void()> refresh);

    // Marks the owner dirty; connect change signals here.
    void markDirty();

    // Refreshes now if dirty (the queued refresh then does nothing).
    void flush();

    template <typename Sender, typename Signal>
    void watch(Sender* sender, Signal signal) {
        connect(sender, signal, this, &CoalescedRefresh::markDirty);
    }

private:
    std::function<void()> m_refresh;
    bool m_dirty = false;
};

} // namespace vesko
