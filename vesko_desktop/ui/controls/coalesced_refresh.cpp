/*
 * Collapses a burst of notifications into one callback: the first sets the flag and queues a
 * flush, later ones return early.
 */
#include "coalesced_refresh.h"

namespace vesko {

CoalescedRefresh::CoalescedRefresh(QObject* owner, std::function<void()> refresh)
    : QObject(owner)
    , m_refresh(std::move(refresh)) {}

void CoalescedRefresh::markDirty() {
    if (m_dirty) {
        return;
    }
    m_dirty = true;
    QMetaObject::invokeMethod(this, &CoalescedRefresh::flush, Qt::QueuedConnection);
}

void CoalescedRefresh::flush() {
    if (!m_dirty) {
        return;
    }
    // Cleared before the callback, so a change made during it queues another flush.
    m_dirty = false;
    m_refresh();
}

} // namespace vesko
