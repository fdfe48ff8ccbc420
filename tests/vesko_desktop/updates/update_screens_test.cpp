/*
 * Drives the update widgets through a real window while the network, the command runner and the
 * macOS update framework are replaced by fakes. A test serves a release configuration, lets the
 * update service check it, then clicks or types and reads back captions, enabled states and
 * recorded commands. The service is the shared state: the banner, the required-update layer and
 * the settings row take a pointer to it and change after each new check. A configuration therefore
 * has to be served before the check that reads it, and the event loop has to run before the
 * widgets are inspected. Separate tests cover the pixels of the blurred backdrop.
 */
#include "tests/support/fake_http_server.h"
#include "tests/support/fake_platform.h"
#include "tests/support/find_widget.h"
#include "tests/support/kit_window.h"
#include "tests/support/log_capture.h"
#include "tests/support/manual_clock.h"
#include "tests/support/run_task.h"
#include "tests/support/update_fixture.h"
#include "vesko_core/one_shot.h"
#include "vesko_desktop/ui/controls/controls.h"
#include "vesko_desktop/ui/dialogs.h"
#include "vesko_desktop/ui/message_bar.h"
#include "vesko_desktop/ui/overlay_host.h"
#include "vesko_desktop/updates/app_update_row.h"
#include "vesko_desktop/updates/desktop_updates.h"
#include "vesko_desktop/updates/required_update_screen.h"
#include "vesko_desktop/updates/update_banner.h"
#include "vesko_desktop/updates/update_framework.h"
#include "vesko_desktop/updates/update_layer.h"

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>

namespace vesko {
namespace {

using vesko::testing::FakeCommandRunner;
using vesko::testing::FakeHttpServer;
using vesko::testing::find;
using vesko::testing::HttpAnswer;
using vesko::testing::HttpRequest;
using vesko::testing::KitWindow;
using vesko::testing::LogCapture;
using vesko::testing::ManualClock;
using vesko::testing::runTask;

// Holds the interactive check until the test lets it go.
class HeldFramework final : public UpdateFramework {
public:
    // Firing this resumes the coroutine suspended in checkForUpdatesInteractively, which is how a
    // test chooses the moment an installation stops being in progress.
    OneShot accepted;
    // Completes at once, so the interactive check is the one step of this framework that can hold
    // an installation open.
    QCoro::Task<> setFeedUrl(QString) override { co_return; }
    QCoro::Task<> checkForUpdatesInteractively() override { co_await accepted; }
};

// Members are destroyed in reverse order of declaration: the window and its widgets go first, then
// the service they point to, then the clock, framework, runner, network and server that the
// service was given. Keep new members in that order, or a widget or the service may outlive what
// it uses.
class UpdateScreensTest : public ::testing::Test {
protected:
    void serve(QByteArray body, int status = 200) {
        // The body and status are captured by value because the handler runs later, after this
        // call has returned. It ignores the request, so every request gets the same answer until a
        // test replaces it.
        server.answer = [body, status](const HttpRequest&) { return HttpAnswer{status, body}; };
    }

    // A service for the platform whose last check found build 42 with the given minimum.
    void makeUpdates(const char* platform, int minimumBuild, int runningBuild = 41) {
        // The minimum decides how strong the offer is: with build 41 running, a minimum of 0
        // leaves the update optional, while 42 makes it required.
        serve(testing::releaseConfig(platform, minimumBuild));
        const bool mac = QLatin1String(platform) == QLatin1String(DesktopUpdates::macosPlatform);
        // Only macOS gets the framework. Other platforms receive a null pointer, and their
        // installs show up as commands in the runner instead.
        updates = std::make_unique<DesktopUpdates>(
            testing::loopbackUpdateEndpoints(server), QString::fromLatin1(platform),
            DesktopUpdates::Services{network, runner, mac ? &framework : nullptr,
                                     PackageInfo{"1.3.0", runningBuild}, clock});
        // Waits for the check to finish, so widgets created afterwards start from a known offer
        // rather than from a check still under way.
        runTask(updates->checkForUpdates());
    }

    // Runs the event loop briefly so that resumed coroutines, queued signals and layout changes
    // take effect before the next expectation.
    void settle() { QTest::qWait(10); }

    // The result of the lookup is used directly, so a label with this object name has to exist,
    // though it may be hidden.
    QString labelText(const char* name) const { return find<TextLabel>(name)->text(); }

    FakeHttpServer server;
    QNetworkAccessManager network;
    FakeCommandRunner runner;
    HeldFramework framework;
    ManualClock clock;
    LogCapture log;
    std::unique_ptr<DesktopUpdates> updates;
    KitWindow window;
};

TEST_F(UpdateScreensTest, BannerOffersTheVersionAndInstallsOnClick) {
    makeUpdates("macos-x64", 0);
    auto* banner = window.add(new DesktopUpdateBanner(updates.get()));
    window.showActive();
    settle();

    ASSERT_TRUE(banner->isVisible());
    EXPECT_GE(banner->height(), 54);
    EXPECT_EQ(labelText("updateBannerTitle"), "Update available");
    EXPECT_EQ(labelText("updateBannerText"), "Vesko 2.1.0 is ready to install.");
    auto* button = find<VButton>("updateBannerButton");
    EXPECT_TRUE(button->isEnabled());
    EXPECT_GE(button->width(), 90);
    EXPECT_GE(button->height(), 34);

    // The framework holds the check this click starts, so the installing state lasts until the
    // test fires it and can be inspected without a race.
    QTest::mouseClick(button, Qt::LeftButton);
    settle();
    EXPECT_TRUE(updates->installing());
    EXPECT_EQ(button->text(), "Updating…");
    EXPECT_FALSE(button->isEnabled());
    // Once the check returns, the button goes back to its first caption and can be pressed again.
    framework.accepted.fire();
    settle();
    EXPECT_EQ(button->text(), "Update");
    EXPECT_TRUE(button->isEnabled());
}

TEST_F(UpdateScreensTest, BannerShowsTheMessageAndTakesNoSpaceWithoutAnOffer) {
    makeUpdates("linux-x64", 0);
    auto* banner = window.add(new DesktopUpdateBanner(updates.get()));
    window.showActive();
    // Linux opens the download page through a command, so throwing here stands for a launcher that
    // cannot start. The banner replaces its offer text with a general message, not the exception's
    // own.
    runner.onStartDetached = [](const FakeCommandRunner::Command&) {
        throw CommandError("Could not run xdg-open: No such file or directory");
    };
    QTest::mouseClick(find<VButton>("updateBannerButton"), Qt::LeftButton);
    settle();
    EXPECT_EQ(labelText("updateBannerText"), "Could not start the update. Try again.");
    EXPECT_EQ(find<TextLabel>("updateBannerText")->style().color, ColorRole::danger);

    // With no targets there is no entry for this platform, so the offer disappears and the banner
    // hides, along with the failure message it was showing.
    serve(R"({"targets":{}})");
    runTask(updates->checkForUpdates());
    settle();
    EXPECT_FALSE(banner->isVisible());
}

TEST_F(UpdateScreensTest, RequiredScreenCoversAnInertApp) {
    makeUpdates("linux-x64", 0);
    int pressed = 0;
    auto* page = new QWidget;
    auto* pageLayout = new QVBoxLayout(page);
    auto* field = new QLineEdit;
    auto* behind = new VButton(QStringLiteral("Behind"));
    // Counts presses that reach the page. It stays at 1 after the optional stage, which shows that
    // nothing got through the required screen.
    behind->setAction([&] { ++pressed; });
    pageLayout->addWidget(field);
    pageLayout->addWidget(behind);
    window.column()->setContentsMargins(0, 0, 0, 0);
    auto* layer = window.add(new UpdateLayer(updates.get(), page));
    window.showActive();
    settle();
    EXPECT_EQ(layer->requiredScreen(), nullptr);
    EXPECT_TRUE(layer->banner()->isVisible());
    QTest::mouseClick(behind, Qt::LeftButton);
    EXPECT_EQ(pressed, 1) << "an optional offer leaves the app usable";

    // The offer becomes required while the page is open; a dialog opened later stays below the screen.
    serve(testing::releaseConfig("linux-x64", 42));
    // The minimum is now 42 against running build 41, so the same service turns its optional offer
    // into a required one while the layer is already on show.
    runTask(updates->checkForUpdates());
    settle();
    // The task is kept unfinished while the dialog waits below the screen; it is answered and
    // awaited at the end of the test.
    auto dialog = confirm(page, QStringLiteral("Sign out of Vesko?"), QStringLiteral("Sure?"),
                          QStringLiteral("Sign out"));
    settle();
    RequiredUpdateScreen* screen = layer->requiredScreen();
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(layer->isInert());
    // Asks whether the banner would show within the window, which depends on the hidden flags
    // between the two and not on whether something covers it.
    EXPECT_FALSE(layer->banner()->isVisibleTo(&window)) << "no banner under the required screen";
    EXPECT_EQ(screen->window(), &window);
    EXPECT_EQ(OverlayHost::of(&window)->activeLayer(LayerAnchor::window)->content(), screen);
    EXPECT_EQ(labelText("requiredUpdateTitle"), "Update required");
    EXPECT_EQ(labelText("requiredUpdateVersion"), "Install Vesko 2.1.0 to continue using the app.");
    EXPECT_FALSE(find<TextLabel>("requiredUpdateMessage")->isVisible());

    // Nothing behind reacts to the mouse or the keyboard.
    QTest::mouseClick(&window, Qt::LeftButton, {}, behind->mapTo(&window, behind->rect().center()));
    for (int i = 0; i < 6; ++i) {
        // Focus may be nowhere, in which case the window takes the key. A null focus widget also
        // counts as outside the page in the check below.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &window, Qt::Key_Tab);
        EXPECT_FALSE(page->isAncestorOf(QApplication::focusWidget()));
    }
    // Space would press a focused button or type into a focused field, so the counter and the
    // empty field together cover both kinds of leak.
    QTest::keyClick(&window, Qt::Key_Space);
    EXPECT_EQ(pressed, 1);
    EXPECT_TRUE(field->text().isEmpty());

    EXPECT_EQ(QAccessible::queryAccessibleInterface(layer)->childCount(), 0)
        << "hidden from assistive technology";
    EXPECT_EQ(QAccessible::queryAccessibleInterface(find<TextLabel>("requiredUpdateTitle"))->role(),
              QAccessible::Heading);

    // The screen's own controls do, from the keyboard and the mouse: on Linux both lead to the
    // download page.
    auto* updateButton = find<Pressable>("requiredUpdateButton");
    // Stops as soon as the button has focus and gives up after four Tabs; the assertion that
    // follows then reports a button the keyboard cannot reach.
    for (int i = 0; i < 4 && QApplication::focusWidget() != updateButton; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    ASSERT_EQ(QApplication::focusWidget(), updateButton);
    QTest::keyClick(updateButton, Qt::Key_Space);
    settle();
    EXPECT_EQ(runner.commandLines(), QStringList{"xdg-open https://vesko.example.com/linux"});
    auto* download = find<VButton>("requiredUpdateDownload");
    ASSERT_TRUE(download->isVisible());
    QTest::mouseClick(download, Qt::LeftButton);
    settle();
    // The runner keeps its earlier commands, so the click adds a second, identical entry to the
    // one left by the Space key.
    EXPECT_EQ(runner.commandLines(), (QStringList{"xdg-open https://vesko.example.com/linux",
                                                  "xdg-open https://vesko.example.com/linux"}));

    // A later configuration that no longer requires it lifts the screen and the inertness.
    serve(testing::releaseConfig("linux-x64", 0));
    runTask(updates->checkForUpdates());
    settle();
    EXPECT_EQ(layer->requiredScreen(), nullptr);
    EXPECT_FALSE(layer->isInert());
    EXPECT_TRUE(layer->banner()->isVisible());
    EXPECT_EQ(OverlayHost::of(&window)->activeLayer(LayerAnchor::window)->content()->objectName(),
              "confirmDialog")
        << "the dialog is back on top";
    // Cancelling has to come before the task is awaited, since the task completes only with an
    // answer. Cancel gives false.
    QTest::mouseClick(find<VButton>("confirmCancel"), Qt::LeftButton);
    EXPECT_FALSE(runTask(std::move(dialog)));
}

TEST_F(UpdateScreensTest, RequiredScreenInstallingStateAndMacOSHasNoDownload) {
    makeUpdates("macos-x64", 42);
    window.column()->setContentsMargins(0, 0, 0, 0);
    auto* layer = window.add(new UpdateLayer(updates.get(), new QWidget));
    window.showActive();
    settle();
    ASSERT_NE(layer->requiredScreen(), nullptr);
    EXPECT_FALSE(find<VButton>("requiredUpdateDownload")->isVisible());

    // Looked up as a Pressable, so the changing caption is read from its accessible name.
    auto* button = find<Pressable>("requiredUpdateButton");
    QTest::mouseClick(button, Qt::LeftButton);
    settle();
    EXPECT_EQ(button->accessibleName(), "Updating…");
    EXPECT_FALSE(button->isEnabled());
    framework.accepted.fire();
    settle();
    EXPECT_EQ(button->accessibleName(), "Update");
    EXPECT_TRUE(button->isEnabled());
}

// A page of two halves, black and white, so that a blur shows as a ramp across the middle.
class HalvesPage : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(QRect(0, 0, width() / 2, height()), Qt::black);
        // The right half takes the remainder, so an odd width leaves no unpainted column: 401
        // pixels split into 200 black and 201 white.
        painter.fillRect(QRect(width() / 2, 0, width() - width() / 2, height()), Qt::white);
    }
};

TEST_F(UpdateScreensTest, BackdropIsARealBlurOfTheAppBehind) {
    makeUpdates("linux-x64", 42);
    window.column()->setContentsMargins(0, 0, 0, 0);
    window.resize(400, 200);
    auto* layer = window.add(new UpdateLayer(updates.get(), new HalvesPage));
    window.showActive();
    settle();
    // The backdrop's own size is used from here on, through fractions of its width, so the samples
    // do not depend on it matching the window's.
    const QImage backdrop = layer->requiredScreen()->backdrop();
    ASSERT_FALSE(backdrop.isNull());

    // Across the edge the grey rises step by step; far from it the halves keep their colours.
    const int row = backdrop.height() / 2;
    const auto grey = [&](qreal fraction) {
        // Multiplying by the width less one keeps a fraction of 1 inside the image. At a width of
        // 400, 0.47, 0.5 and 0.53 fall on columns 187, 199 and 211.
        return qGray(backdrop.pixel(static_cast<int>(fraction * (backdrop.width() - 1)), row));
    };
    EXPECT_LT(grey(0.05), 20);
    EXPECT_GT(grey(0.95), 235);
    const int middle = grey(0.5);
    // An unblurred edge would give 0 or 255 here. A value between the limits, with a darker sample
    // to the left and a lighter one to the right, can only come from a ramp.
    EXPECT_GT(middle, 60);
    EXPECT_LT(middle, 195);
    EXPECT_LT(grey(0.47), middle);
    EXPECT_GT(grey(0.53), middle);
}

TEST(GaussianBlurTest, KeepsAFlatImageAndSpreadsAPoint) {
    QImage flat(40, 30, QImage::Format_ARGB32_Premultiplied);
    flat.fill(QColor(120, 60, 30));
    const QImage blurredFlat = gaussianBlur(flat, 7);
    // Averaging equal pixels has to return the same colour. This pixel is near the corner, where
    // mixing in empty pixels from outside the image would alter it.
    EXPECT_EQ(blurredFlat.pixelColor(5, 5), QColor(120, 60, 30));

    QImage point(60, 60, QImage::Format_ARGB32_Premultiplied);
    point.fill(Qt::black);
    // The temporary painter is destroyed at the end of the statement, so painting has finished
    // before the image is blurred. The square covers pixels 28 to 31, around the middle of the
    // 60-pixel image.
    QPainter(&point).fillRect(QRect(28, 28, 4, 4), Qt::white);
    const QImage spread = gaussianBlur(point, 7);
    const QPoint centre(spread.width() / 2, spread.height() / 2);
    // The second sample lies a sixth of the width to the side. At a width of 60 that is x = 40,
    // well outside the white square, so any light there was carried by the blur.
    EXPECT_GT(qGray(spread.pixel(centre)), qGray(spread.pixel(centre + QPoint(spread.width() / 6, 0))));
    EXPECT_GT(qGray(spread.pixel(centre + QPoint(spread.width() / 6, 0))), 0) << "light reaches sideways";
    EXPECT_LT(qGray(spread.pixel(centre)), 255) << "the point is spread out";
}

// ---- The settings row ------------------------------------------------------------------------------

TEST_F(UpdateScreensTest, RowWithoutAServiceShowsTheVersionAndADisabledButton) {
    auto* row = window.add(new AppUpdateRow(nullptr, PackageInfo{"1.3.0", 41}));
    auto* broken = window.add(new AppUpdateRow(nullptr, std::nullopt));
    window.showActive();
    EXPECT_EQ(row->subtitleLabel()->text(), "1.3.0");
    EXPECT_EQ(broken->subtitleLabel()->text(), "Version unavailable");
    // Searched from the row and not the whole window, because the other row can hold a button of
    // the same name.
    auto* button = row->findChild<VButton*>(QStringLiteral("checkForUpdates"));
    EXPECT_EQ(button->text(), "Check for updates");
    EXPECT_FALSE(button->isEnabled());
}

TEST_F(UpdateScreensTest, RowChecksOnceAndTellsEachResult) {
    makeUpdates("linux-x64", 0);
    auto* row = window.add(new AppUpdateRow(updates.get(), PackageInfo{"1.3.0", 41}));
    window.showActive();
    auto* button = row->findChild<VButton*>(QStringLiteral("checkForUpdates"));
    // Creating the service has already sent requests, so the test compares against this count
    // instead of zero.
    const std::size_t before = server.requests().size();

    server.answer = [](const HttpRequest&) {
        // The delay keeps the check in flight while the second click lands and the busy caption is
        // read.
        return HttpAnswer{200, testing::releaseConfig("linux-x64", 0), std::chrono::milliseconds(50)};
    };
    QTest::mouseClick(button, Qt::LeftButton);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(button->text(), "Checking…");
    EXPECT_FALSE(button->isEnabled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !row->isChecking(); }, 3000));
    // Two clicks add a single request: the second one arrives while the first check is still
    // running.
    EXPECT_EQ(server.requests().size(), before + 1);
    EXPECT_EQ(button->text(), "Check for updates");
    EXPECT_TRUE(button->isEnabled());
    EXPECT_EQ(OverlayHost::of(row)->messageBar()->text(),
              "An update is available. Use the banner to install it.");

    // Each entry sets up a situation and names the message it should produce. Disposing of the
    // service comes last because it cannot check again afterwards.
    const std::pair<std::function<void()>, QString> results[] = {
        {[&] { serve(R"({"targets":{}})"); }, "Vesko is up to date."},
        {[&] { serve("{}", 500); }, "Could not check for updates. Try again."},
        {[&] { updates->dispose(); }, "Update checking is unavailable for this installation right now."},
    };
    for (const auto& [arrange, text] : results) {
        arrange();
        QTest::mouseClick(button, Qt::LeftButton);
        // The row has to be idle before the next round, as a click during a check starts nothing.
        // The wait runs the event loop and fails the test after three seconds.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !row->isChecking(); }, 3000));
        EXPECT_EQ(OverlayHost::of(row)->messageBar()->text(), text);
    }
}

} // namespace
} // namespace vesko
