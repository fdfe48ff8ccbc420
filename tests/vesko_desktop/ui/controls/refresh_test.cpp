/*
 * Drives CoalescedRefresh through real turns of the event loop and counts its callback's runs.
 * Marks made by a watched signal or by markDirty() collapse into one refresh on a later turn,
 * while flush() runs it on the spot.
 */
#include "vesko_desktop/ui/controls/coalesced_refresh.h"

#include <QCoreApplication>
#include <QTest>
#include <gtest/gtest.h>

namespace vesko {
namespace {

class Notifier : public QObject {
    Q_OBJECT

signals:
    void changed();
};

TEST(CoalescedRefreshTest, ABurstOfNotificationsGivesOneRefreshOnTheNextTurn) {
    QObject owner;
    Notifier notifier;
    int refreshes = 0;
    auto* refresh = new CoalescedRefresh(&owner, [&] { ++refreshes; });
    refresh->watch(&notifier, &Notifier::changed);

    for (int i = 0; i < 1000; ++i) {
        emit notifier.changed();
    }
    EXPECT_EQ(refreshes, 0) << "nothing runs inside the burst";
    QCoreApplication::processEvents();
    EXPECT_EQ(refreshes, 1);
    // A second turn shows that the burst left no further refresh queued.
    QCoreApplication::processEvents();
    EXPECT_EQ(refreshes, 1);

    emit notifier.changed();
    QCoreApplication::processEvents();
    EXPECT_EQ(refreshes, 2);
}

TEST(CoalescedRefreshTest, ANotificationDuringTheRefreshSchedulesOneMore) {
    QObject owner;
    int refreshes = 0;
    CoalescedRefresh* refresh = nullptr;
    refresh = new CoalescedRefresh(&owner, [&] {
        // Marking on the first run only keeps this from going on for ever; two turns then give the
        // second refresh room to run.
        if (++refreshes == 1) {
            refresh->markDirty();
        }
    });
    refresh->markDirty();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(refreshes, 2);
}

TEST(CoalescedRefreshTest, FlushRefreshesAtOnceAndOnlyOnce) {
    QObject owner;
    int refreshes = 0;
    auto* refresh = new CoalescedRefresh(&owner, [&] { ++refreshes; });
    refresh->markDirty();
    refresh->flush();
    EXPECT_EQ(refreshes, 1);
    // The flush has used up the pending mark, so this turn finds nothing to do.
    QCoreApplication::processEvents();
    EXPECT_EQ(refreshes, 1);
}

} // namespace
} // namespace vesko

#include "refresh_test.moc"
