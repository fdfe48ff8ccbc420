/*
 * Drives the flows that help a user add the extension: a dialog with steps for Safari, and a web
 * page opened by a command for other browsers. The fixture builds a System on a fake command
 * runner and its own method channels, so a test chooses the outcome through exitCode or a channel
 * handler. A flow is a coroutine task: where a dialog is expected, the test keeps the task, waits
 * for the dialog, closes it and only then runs the task to its end.
 */
#include "tests/support/fake_platform.h"
#include "tests/support/kit_window.h"
#include "tests/support/run_task.h"
#include "vesko_desktop/platform/method_channel.h"
#include "vesko_desktop/system.h"
#include "vesko_desktop/ui/add_extension.h"
#include "vesko_desktop/ui/controls/buttons.h"
#include "vesko_desktop/ui/controls/text_label.h"

#include <QLabel>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <qcoro/qcorotimer.h>

namespace vesko {
namespace {

using testing::FakeCommandRunner;
using testing::KitWindow;
using testing::runTask;

// Builds a view from an id and a name alone, so the flows under test have to manage without a
// status or any other field.
BrowserView browser(const char* id, const char* name) {
    return BrowserView(std::make_shared<const Json>(Json{{"id", id}, {"name", name}}), 0);
}

class AddExtensionTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Reads exitCode at each run, not once at setup, so a test can let one command succeed and
        // a later one fail.
        runner.onRun = [this](const FakeCommandRunner::Command&) { return CommandResult{exitCode, {}}; };
        context = window.add(new QWidget);
        window.resize(820, 600);
        window.showActive();
    }

    QWidget* dialog(const char* name) const { return window.findChild<QWidget*>(QLatin1String(name)); }
    // Registers the answer to the Safari call, where the flag says whether the settings opened. It
    // is captured by value because the handler runs after this method has returned.
    void safariAnswers(bool opened) {
        channels.setHandler(QStringLiteral("vesko/safari"),
                            [opened](QString, QVariant) -> QCoro::Task<MethodResult> {
                                co_return MethodResult::success(opened);
                            });
    }

    FakeCommandRunner runner;
    MethodChannels channels;
    // Built from runner and channels, so both must stay declared above it: members are initialised
    // in the order of declaration.
    System system{runner, channels, DesktopOs::linuxDesktop,
                  GuideSites::from(QStringLiteral("vesko.example"), QStringLiteral("addons.example"))};
    int exitCode = 0;
    KitWindow window;
    QWidget* context = nullptr;
};

TEST_F(AddExtensionTest, SafariOpensItsSettingsAndShowsTheStepsUntilDone) {
    for (const bool opened : {true, false}) {
        safariAnswers(opened);
        auto flow = showAddExtension(context, &system, browser("safari", "Safari"));
        QWidget* shown = nullptr;
        // The assignment is also the condition: it stores the dialog for the checks below and ends
        // the wait once the pointer is not null.
        ASSERT_TRUE(QTest::qWaitFor([&] { return (shown = dialog("addExtensionDialog")); }, 2000));
        EXPECT_EQ(shown->findChild<TextLabel*>(QStringLiteral("dialogTitle"))->text(),
                  QStringLiteral("Add Vesko to Safari"));
        EXPECT_EQ(
            shown->findChild<AddExtensionSteps*>()->texts(),
            (QStringList{opened ? "In Safari's Settings › Extensions, which just opened, turn on Vesko."
                                : "In Safari, choose Safari › Settings › Extensions, and turn on Vesko.",
                         "Click Edit Websites… and set Other websites to Allow, so Vesko can filter every "
                         "network."}));
        EXPECT_EQ(shown->width(), 480);
        // The dialog is closed before the task is run to its end. The wait after that matters too,
        // since the next pass looks a dialog up by the same name and could find this one.
        QTest::mouseClick(shown->findChild<VButton*>(QStringLiteral("addExtensionDone")), Qt::LeftButton);
        runTask(std::move(flow));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog("addExtensionDialog"); }, 1000));
    }
    EXPECT_TRUE(runner.commands.empty());
}

TEST_F(AddExtensionTest, WithoutAChannelHandlerOrOpenersTheDialogShowsTheManualStep) {
    // Covers two ways of having nothing to open the settings with: a System whose channel has no
    // handler, and no System. The cast gives both list elements one type, which the loop needs.
    for (System* openers : {&system, static_cast<System*>(nullptr)}) {
        auto flow = showAddExtension(context, openers, browser("safari", "Safari"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return dialog("addExtensionDialog") != nullptr; }, 2000));
        EXPECT_EQ(dialog("addExtensionDialog")->findChild<AddExtensionSteps*>()->texts().front(),
                  QStringLiteral("In Safari, choose Safari › Settings › Extensions, and turn on Vesko."));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        runTask(std::move(flow));
        ASSERT_TRUE(QTest::qWaitFor([&] { return dialog("addExtensionDialog") == nullptr; }, 1000));
    }
}

TEST_F(AddExtensionTest, OtherBrowsersOpenTheirGuideAndShowItsAddressOnlyWhenThatFails) {
    runTask(showAddExtension(context, &system, browser("firefox", "Firefox")));
    EXPECT_EQ(dialog("setupGuideDialog"), nullptr);
    // A non-zero exit code counts as a failure to open the page, which is what brings up the
    // dialog with the address. The Firefox run above exited with 0 and ended without a dialog.
    exitCode = 4;
    auto flow = showAddExtension(context, &system, browser("brave", "Brave"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog("setupGuideDialog") != nullptr; }, 2000));
    auto* address = dialog("setupGuideDialog")->findChild<QLabel*>(QStringLiteral("setupGuideAddress"));
    EXPECT_EQ(address->text(), QStringLiteral("https://vesko.example/browser-setup#brave"));
    EXPECT_TRUE(address->textInteractionFlags() & Qt::TextSelectableByMouse);
    QTest::mouseClick(dialog("setupGuideDialog")->findChild<VButton*>(QStringLiteral("setupGuideDone")),
                      Qt::LeftButton);
    runTask(std::move(flow));
    EXPECT_EQ(runner.commandLines(),
              (QStringList{"xdg-open https://addons.example/firefox/addon/vesko-block-shorts-reels-we1/",
                           "xdg-open https://vesko.example/browser-setup#brave"}));
}

TEST_F(AddExtensionTest, NothingIsShownOnceTheCallerHasLeftTheScreen) {
    channels.setHandler(QStringLiteral("vesko/safari"), [](QString, QVariant) -> QCoro::Task<MethodResult> {
        QTimer delay;
        delay.setSingleShot(true);
        // The delay keeps the flow suspended in the channel call, which leaves time to delete its
        // caller before the answer arrives.
        delay.start(100);
        co_await delay;
        co_return MethodResult::success(true);
    });
    auto flow = showAddExtension(context, &system, browser("safari", "Safari"));
    // The flow resumes after its context is gone. It must notice that and not use the widget as
    // the parent of a dialog.
    delete context;
    context = nullptr;
    runTask(std::move(flow));
    // A failing command would normally bring up the guide dialog. Here the caller still exists but
    // is hidden before the flow ends, and that too must keep the dialog away.
    exitCode = 1;
    auto* other = window.add(new QWidget);
    auto guide = showSetupGuide(other, &system, browser("chrome", "Chrome"));
    other->hide();
    runTask(std::move(guide));
    QCoreApplication::processEvents();
    EXPECT_EQ(dialog("addExtensionDialog"), nullptr);
    EXPECT_EQ(dialog("setupGuideDialog"), nullptr);
}

} // namespace
} // namespace vesko
