/*
 * Checks a helper that calls a build function at an interval while ticking is on and its host is
 * visible. A timer exists only when both hold, so the fixture leaves the window hidden and each
 * test chooses the order of setTicking and show. The build count tells whether ticks arrive, and
 * timer() whether one is set up.
 */
#include "tests/support/kit_window.h"
#include "vesko_desktop/ui/controls/now_builder.h"

#include <QPointer>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <gtest/gtest.h>

namespace vesko {
namespace {

using namespace std::chrono_literals;
using testing::KitWindow;

class NowBuilderTest : public ::testing::Test {
protected:
    void SetUp() override {
        host = window.add(new QWidget);
        now = new NowBuilder(host, [this] { ++builds; });
        now->setInterval(5ms);
    }

    KitWindow window;
    QWidget* host = nullptr;
    NowBuilder* now = nullptr;
    int builds = 0;
};

TEST_F(NowBuilderTest, TicksStopsAndTicksAgainWithAFreshTimer) {
    now->setTicking(true);
    EXPECT_EQ(now->timer(), nullptr) << "no timer before the host is shown";
    window.show();
    ASSERT_NE(now->timer(), nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return builds >= 3; }, 2000));

    // Rebuilt while ticking: the running timer is kept, its period not restarted.
    const QPointer<QTimer> first = now->timer();
    // The same pointer would not reveal a restart, but restarting a QTimer gives it another id.
    const int firstId = first->timerId();
    now->setTicking(true);
    EXPECT_EQ(now->timer(), first);
    EXPECT_EQ(first->timerId(), firstId);

    now->setTicking(false);
    EXPECT_EQ(now->timer(), nullptr);
    const int stoppedAt = builds;
    // Eight periods of 5 ms, long enough for a tick that was still running to show.
    QTest::qWait(40);
    EXPECT_EQ(builds, stoppedAt);
    // The stopped timer may still be waiting for its deletion, so being inactive is enough here.
    EXPECT_TRUE(first.isNull() || !first->isActive());

    now->setTicking(true);
    ASSERT_NE(now->timer(), nullptr);
    EXPECT_TRUE(now->timer()->isActive());
    EXPECT_TRUE(QTest::qWaitFor([&] { return builds >= stoppedAt + 2; }, 2000));
    EXPECT_TRUE(first.isNull()) << "the old timer is forgotten, not reused";
}

TEST_F(NowBuilderTest, LeavingTheScreenCancelsTheTimer) {
    now->setTicking(true);
    window.show();
    ASSERT_NE(now->timer(), nullptr);
    host->hide();
    EXPECT_EQ(now->timer(), nullptr);
    const int hiddenAt = builds;
    QTest::qWait(30);
    EXPECT_EQ(builds, hiddenAt);
    // Ticking was never turned off, so showing the host is enough to bring a timer back.
    host->show();
    EXPECT_NE(now->timer(), nullptr);
}

TEST_F(NowBuilderTest, TurningTickingOffFromInsideATickIsSafe) {
    NowBuilder* stopping = nullptr;
    // `stopping` is captured by reference and is null until the constructor returns, so the
    // function must not run during construction.
    stopping = new NowBuilder(host, [&] {
        ++builds;
        stopping->setTicking(false);
    });
    stopping->setInterval(5ms);
    window.show();
    stopping->setTicking(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return builds == 1; }, 2000));
    QTest::qWait(30);
    // The fixture's own builder is not ticking here, so the count comes from this one alone.
    EXPECT_EQ(builds, 1);
}

} // namespace
} // namespace vesko
