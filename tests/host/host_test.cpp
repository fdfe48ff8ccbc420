#include "host/main_window.h"
#include "host/plugin_registration.h"
#include "host/safari_channel.h"
#include "host/safari_services.h"
#include "tests/support/run_task.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wait_until.h"
#include "vesko_core/agent_client.h"
#include "vesko_desktop/platform/method_channel.h"
#include "vesko_desktop/platform/plugin_registry.h"

#include <QApplication>
#include <QEvent>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <gtest/gtest.h>

namespace vesko {
namespace {

using testing::runTask;

TEST(MainWindowTest, StartsAt1040By720AndCannotShrinkBelow820By560) {
    MainWindow window;
    window.show();
    EXPECT_EQ(window.size(), QSize(1040, 720));
    window.resize(400, 300);
    EXPECT_EQ(window.size(), QSize(820, 560));
}

TEST(MainWindowTest, ClosingTheWindowEndsTheProgram) {
    MainWindow window;
    window.show();
    QTimer::singleShot(0, &window, &QWidget::close);
    // The loop must end by itself well before the limit.
    EXPECT_EQ(testing::execWithin(5000), 0);
}

// The start-up benchmarks wait for these lines. A page that its opaque children cover whole gets no paint
// event of its own, yet the frame that paints its children shows it.
TEST(MainWindowTest, ReportsTheFrameThatPaintsAScreenCoveredByItsChildren) {
    MainWindow window;
    window.reportFrames();
    auto* shell = new QWidget;
    shell->setObjectName(QStringLiteral("shell"));
    auto* page = new QWidget(shell);
    page->setObjectName(QStringLiteral("profilePage"));
    page->setGeometry(0, 0, 300, 200);
    auto* cover = new QWidget(page);
    cover->setAutoFillBackground(true);
    cover->setGeometry(page->rect());
    window.setCentralWidget(shell);

    ::testing::internal::CaptureStdout();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTest::qWait(50);
    const std::string reported = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(reported, "first frame\nshell frame\ncontent frame\n");
}

// Queues a line for the next turn of the loop at the first paint it sees, as work that waits for the first
// frame does. Installed after the window's report, it sees each event first.
class WorkAfterFirstPaint : public QObject {
protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && !m_queued) {
            m_queued = true;
            QTimer::singleShot(0, this, [] {
                std::fputs("work after the first frame\n", stdout);
                std::fflush(stdout);
            });
        }
        return false;
    }

private:
    bool m_queued = false;
};

// Work that waits for the first frame is queued while that frame is painted; the report still comes as
// soon as the frame has gone out, not after that work.
TEST(MainWindowTest, ReportsTheFirstFrameAheadOfTheWorkThatWaitedForIt) {
    MainWindow window;
    window.reportFrames();
    WorkAfterFirstPaint work;
    qApp->installEventFilter(&work);

    ::testing::internal::CaptureStdout();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTest::qWait(50);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "first frame\nwork after the first frame\n");
}

TEST(SafariChannelTest, AnswersFalseWhereSafariIsMissingAndRefusesOtherMethods) {
    MethodChannels channels;
    UnavailableSafariServices services;
    SafariChannel::registerWith(channels, services);

    const auto shown = runTask(channels.invoke("vesko/safari", "showExtensionSettings"));
    EXPECT_EQ(shown.kind, MethodResult::Kind::success);
    EXPECT_EQ(shown.value, QVariant(false));
    const auto on = runTask(channels.invoke("vesko/safari", "isExtensionOn"));
    EXPECT_EQ(on.kind, MethodResult::Kind::success);
    EXPECT_EQ(on.value, QVariant(false));
    EXPECT_EQ(runTask(channels.invoke("vesko/safari", "openSafari")).kind,
              MethodResult::Kind::notImplemented);
    EXPECT_EQ(runTask(channels.invoke("vesko/other", "isExtensionOn")).kind,
              MethodResult::Kind::notImplemented);
}

// Safari services that report what the system said.
class ScriptedSafariServices final : public SafariServices {
public:
    bool showSucceeds = false;
    std::optional<bool> state;
    QString lastExtension;

    QCoro::Task<bool> showExtensionPreferences(QString extensionId) override {
        lastExtension = extensionId;
        co_return showSucceeds;
    }
    QCoro::Task<std::optional<bool>> isExtensionEnabled(QString extensionId) override {
        lastExtension = extensionId;
        co_return state;
    }
};

TEST(SafariChannelTest, PassesOnWhatSafariReports) {
    MethodChannels channels;
    ScriptedSafariServices services;
    SafariChannel::registerWith(channels, services);

    services.showSucceeds = true;
    EXPECT_EQ(runTask(channels.invoke("vesko/safari", "showExtensionSettings")).value, QVariant(true));
    EXPECT_EQ(services.lastExtension, "com.vesko.desktop.Extension");
    services.state = true;
    EXPECT_EQ(runTask(channels.invoke("vesko/safari", "isExtensionOn")).value, QVariant(true));
}

TEST(PluginRegistrationTest, GivesThePackageInformationOfTheBuild) {
    PluginRegistry registry;
    registerGeneratedPlugins(registry);
    const PackageInfo* info = registry.find<PackageInfo>();
    ASSERT_NE(info, nullptr);
    EXPECT_TRUE(QRegularExpression("^\\d+\\.\\d+\\.\\d+$").match(info->version).hasMatch());
    EXPECT_GT(info->buildNumber, 0);
}

TEST(ProgramTest, InstallsAndStartsTheAgentWhichOutlivesTheProgram) {
    testing::TempDataDir data;
    testing::TempDataDir home;
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("HOME", home.path());
    environment.insert("VESKO_DATA_DIR", data.path());
    program.setProcessEnvironment(environment);
    program.start(VESKO_PROGRAM, QStringList{});
    ASSERT_TRUE(program.waitForStarted(5000));

    const auto paths = data.paths();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return QFileInfo::exists(QString::fromStdString(paths.socket())); }, 10000));
    EXPECT_TRUE(QFileInfo(QString::fromStdString(paths.agentExecutable())).isExecutable());

    // SIGTERM ends the program as Quit does: an orderly exit, not death by the signal.
    program.terminate();
    ASSERT_TRUE(program.waitForFinished(5000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    auto client = runTask(AgentClient::connect(paths));
    EXPECT_TRUE(runTask(client->getState()).isObject());
    runTask(client->call("shutdown"));
}

// --help and --version answer on a terminal without any display or window system.
TEST(ProgramTest, AnswersHelpAndVersionWithoutADisplay) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
        environment.remove(QString::fromLatin1(name));
    }
    const QByteArray version = "Vesko " + PackageInfo::fromBuild().version.toUtf8();
    const std::pair<const char*, QByteArray> cases[] = {
        {"--version", version},
        {"--help", "--version"},
    };
    for (const auto& [option, expected] : cases) {
        QProcess program;
        program.setProcessEnvironment(environment);
        program.start(VESKO_PROGRAM, QStringList{QString::fromLatin1(option)});
        ASSERT_TRUE(program.waitForFinished(5000)) << option;
        EXPECT_EQ(program.exitCode(), 0) << option;
        EXPECT_TRUE(program.readAllStandardOutput().contains(expected)) << option;
    }
}

} // namespace
} // namespace vesko
