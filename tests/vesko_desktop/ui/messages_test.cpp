/*
 * Checks the message bar that showMessage() puts in a window and report(), which waits for a
 * request and shows its failure. PendingRequest holds an outcome back until the test emits
 * resolved, so a page can be deleted or hidden while report() is still waiting. The bars are
 * looked up from the window, which outlives the page.
 */
#include "tests/support/kit_window.h"
#include "tests/support/run_task.h"
#include "vesko_desktop/ui/message_bar.h"
#include "vesko_desktop/ui/overlay_host.h"

#include <QTest>
#include <chrono>
#include <gtest/gtest.h>
#include <qcoro/qcorosignal.h>

namespace vesko {
namespace {

using namespace std::chrono_literals;
using testing::KitWindow;
using testing::runTask;

// A request whose outcome the test decides.
class PendingRequest : public QObject {
    Q_OBJECT

public:
    // A QCoro task runs at once up to its first wait, so it is already listening when the call
    // returns. The signal has to be emitted after that; an earlier one would be missed.
    QCoro::Task<std::optional<QString>> outcome() {
        const std::optional<QString> message = co_await qCoro(this, &PendingRequest::resolved);
        co_return message;
    }

signals:
    void resolved(std::optional<QString> message);
};

class MessagesTest : public ::testing::Test {
protected:
    void SetUp() override {
        page = window.add(new QWidget);
        window.showActive();
    }

    // Hidden bars are left out, as a bar that has gone from view may still exist as a child.
    std::vector<MessageBar*> bars() const {
        std::vector<MessageBar*> shown;
        for (auto* bar : window.findChildren<MessageBar*>()) {
            if (bar->isVisible()) {
                shown.push_back(bar);
            }
        }
        return shown;
    }

    KitWindow window;
    QWidget* page = nullptr;
};

TEST_F(MessagesTest, ANewMessageReplacesTheOneShowing) {
    showMessage(page, QStringLiteral("Agent error"));
    showMessage(page, QStringLiteral("Not connected to the agent"));
    const auto shown = bars();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0]->text(), QStringLiteral("Not connected to the agent"));
    EXPECT_EQ(shown[0]->width(), MessageBar::barWidth);
    // Counts hidden bars too, so messages in a row must not pile up widgets.
    EXPECT_EQ(window.findChildren<MessageBar*>().size(), 1u);
}

TEST_F(MessagesTest, NoMessageChangesNothing) {
    showMessage(page, std::nullopt);
    EXPECT_TRUE(bars().empty());

    showMessage(page, QStringLiteral("Agent error"));
    MessageBar* first = bars().at(0);
    // An empty message neither replaces nor dismisses the bar already showing.
    showMessage(page, std::nullopt);
    ASSERT_EQ(bars().size(), 1u);
    EXPECT_EQ(bars()[0], first);
    EXPECT_EQ(first->text(), QStringLiteral("Agent error"));
}

TEST_F(MessagesTest, TheBarGoesAwayByItself) {
    // Set before the message is shown, so that the bar's time is the short one.
    OverlayHost::of(page)->setMessageDuration(30ms);
    showMessage(page, QStringLiteral("Agent error"));
    ASSERT_EQ(bars().size(), 1u);
    EXPECT_TRUE(QTest::qWaitFor([&] { return bars().empty(); }, 2000));
}

TEST_F(MessagesTest, ReportShowsAFailureAndStaysSilentOnSuccess) {
    PendingRequest failing;
    auto failed = report(page, failing.outcome());
    emit failing.resolved(QStringLiteral("Vesko isn't running yet."));
    EXPECT_FALSE(runTask(std::move(failed)));
    ASSERT_EQ(bars().size(), 1u);
    EXPECT_EQ(bars()[0]->text(), QStringLiteral("Vesko isn't running yet."));

    PendingRequest succeeding;
    auto succeeded = report(page, succeeding.outcome());
    emit succeeding.resolved(std::nullopt);
    EXPECT_TRUE(runTask(std::move(succeeded)));
    // Success is silent in both directions: it adds no bar and leaves the earlier failure's bar
    // standing.
    ASSERT_EQ(bars().size(), 1u);
    EXPECT_EQ(bars()[0]->text(), QStringLiteral("Vesko isn't running yet."));
}

TEST_F(MessagesTest, ReportDropsTheMessageWhenItsPageIsGone) {
    PendingRequest request;
    auto reporting = report(page, request.outcome());
    // The page goes while report() is suspended, so on resuming it must not use the pointer it was
    // given.
    delete page;
    emit request.resolved(QStringLiteral("Agent error"));
    runTask(std::move(reporting));
    EXPECT_TRUE(bars().empty());
}

TEST_F(MessagesTest, ReportDropsTheMessageWhenItsPageLeftTheScreen) {
    PendingRequest request;
    auto reporting = report(page, request.outcome());
    // The page still exists here, so its visibility is what decides.
    page->hide();
    emit request.resolved(QStringLiteral("Agent error"));
    runTask(std::move(reporting));
    EXPECT_TRUE(bars().empty());
}

} // namespace
} // namespace vesko

#include "messages_test.moc"
