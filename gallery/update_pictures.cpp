// Pictures of the update screens: the banner, the required-update screen over a blurred window, and the
// settings row, each in its states, from configurations served on loopback.
#include "gallery.h"
#include "tests/support/fake_http_server.h"
#include "tests/support/run_task.h"
#include "tests/support/update_fixture.h"
#include "vesko_core/one_shot.h"
#include "vesko_desktop/platform/clock.h"
#include "vesko_desktop/platform/command_runner.h"
#include "vesko_desktop/ui/controls/controls.h"
#include "vesko_desktop/updates/app_update_row.h"
#include "vesko_desktop/updates/desktop_updates.h"
#include "vesko_desktop/updates/update_banner.h"
#include "vesko_desktop/updates/update_framework.h"
#include "vesko_desktop/updates/update_layer.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QTest>
#include <QVBoxLayout>
#include <memory>
#include <stdexcept>

namespace vesko::gallery {
namespace {

// A real update service is brought into one of three poses, and the banner and the required-update
// screen are grabbed around it. PosedUpdates does this in its constructor: it serves a release
// configuration on loopback, runs the check and, for the poses beyond the offer, starts the
// install. The framework it passes in then throws or stays suspended, which holds the service in
// the wanted state while the picture is taken. The settings rows share a separate service, made in
// rows().
enum class UpdatePose { offer, message, installing };

// An update framework that never finishes starting (installing) or refuses (message).
class PosedFramework final : public UpdateFramework {
public:
    explicit PosedFramework(UpdatePose pose)
        : m_pose(pose) {}
    // Ends at once, so the pose is decided in the check alone.
    QCoro::Task<> setFeedUrl(QString) override { co_return; }
    // Reached through install(), which the offer pose never calls. As this is a coroutine, the
    // exception is stored in the task and comes out where the task is awaited, not at the call.
    QCoro::Task<> checkForUpdatesInteractively() override {
        if (m_pose == UpdatePose::message) {
            throw std::runtime_error("refused");
        }
        co_await m_never;
    }

private:
    UpdatePose m_pose;
    // Nothing in this class completes it, so a check that awaits it stays suspended for as long as
    // the framework lives.
    OneShot m_never;
};

// A service with a checked offer of 2.1.0 (required or not), put in the pose.
struct PosedUpdates {
    testing::FakeHttpServer server;
    QNetworkAccessManager network;
    ProcessCommandRunner runner;
    PosedFramework framework;
    // Declared last so that it is destroyed first, while the server, network, runner and framework
    // it was given still exist.
    std::unique_ptr<DesktopUpdates> updates;

    PosedUpdates(UpdatePose pose, bool required, const char* platform = DesktopUpdates::macosPlatform)
        : framework(pose) {
        // The installed build below is 41. With 42 in the configuration it is one build too old,
        // which makes the update required; with 0 no installed build is too old, and the update
        // remains an offer.
        const QByteArray body = testing::releaseConfig(platform, required ? 42 : 0);
        server.answer = [body](const testing::HttpRequest&) { return testing::HttpAnswer{200, body}; };
        // Only macOS gets the framework. Other platforms are given null, which is how the Linux
        // picture comes to show a download instead of an install.
        const bool mac = QLatin1String(platform) == QLatin1String(DesktopUpdates::macosPlatform);
        updates = std::make_unique<DesktopUpdates>(
            testing::loopbackUpdateEndpoints(server), QString::fromLatin1(platform),
            DesktopUpdates::Services{network, runner, mac ? &framework : nullptr, PackageInfo{"1.3.0", 41},
                                     systemClock()});
        // The check has to finish before install() is called, since it is what brings the offer.
        testing::runTask(updates->checkForUpdates(), 3000);
        if (pose != UpdatePose::offer) {
            // install() is only started here; the short run of the event loop lets it get as far
            // as the framework's exception or its endless wait.
            updates->install();
            QTest::qWait(20);
        }
    }
};

// `installing` leaves the switch and shares the last return, so every path gives a name. With no
// default case, compilers can point out a pose added later and not handled.
QString poseName(UpdatePose pose) {
    switch (pose) {
    case UpdatePose::offer:
        return QStringLiteral("offer");
    case UpdatePose::message:
        return QStringLiteral("message");
    case UpdatePose::installing:
        break;
    }
    return QStringLiteral("installing");
}

QImage banners() {
    Sheet sheet(QStringLiteral("DesktopUpdateBanner"));
    sheet.setColumns({QStringLiteral("banner")});
    for (const UpdatePose pose : {UpdatePose::offer, UpdatePose::message, UpdatePose::installing}) {
        PosedUpdates posed(pose, false);
        auto* banner = new DesktopUpdateBanner(posed.updates.get());
        banner->setFixedWidth(640);
        // Made after `posed` and so destroyed before it: the banner inside holds a pointer to the
        // service.
        Frame frame(banner, 0);
        sheet.addRow(poseName(pose), {grabWindow(&frame)});
    }
    return sheet.render();
}

// A page that stands for the app behind the screen: a few rows of the settings page's kind.
QWidget* samplePage() {
    // Returned without a parent, so the caller must put it into a widget that will own it. What is
    // added to the layouts below gets its parent from them.
    auto* page = new QWidget;
    // A child widget paints no background of its own by default; this gives the page one.
    page->setAutoFillBackground(true);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(32, 32, 32, 32);
    column->addWidget(new TextLabel(QStringLiteral("Settings"), textStyles::pageTitle));
    auto* group = new Group;
    group->addRow(
        new GroupRow(QStringLiteral("Theme"), QStringLiteral("Choose a theme or follow your system.")));
    group->addRow(new GroupRow(QStringLiteral("Filter rules"), QStringLiteral("Revision 42")));
    group->addRow(
        new GroupRow(QStringLiteral("Background agent"), QStringLiteral("Running · Version 1.3.0")));
    column->addWidget(group);
    column->addStretch();
    return page;
}

// `posed` comes before `window`, so the window and its layer are gone before the service they
// point to.
QImage requiredScreen(UpdatePose pose, const char* platform) {
    PosedUpdates posed(pose, true, platform);
    QWidget window;
    window.resize(760, 620);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new UpdateLayer(posed.updates.get(), samplePage()));
    window.show();
    // Gives the layer time in the event loop to be laid out and painted over the page before the
    // grab.
    QTest::qWait(40);
    return grabWindow(&window);
}

QImage rows() {
    Sheet sheet(QStringLiteral("AppUpdateRow"));
    sheet.setColumns({QStringLiteral("row")});
    // Within this function the name hides the gallery's add(): it adds a row to the sheet and
    // registers nothing.
    const auto add = [&](const QString& caption, AppUpdateRow* row, bool press) {
        row->setFixedWidth(520);
        Frame frame(row);
        frame.show();
        if (press) {
            // No wait follows the click, so the grab catches the check while it is still under
            // way.
            QTest::mouseClick(row->findChild<VButton*>(QStringLiteral("checkForUpdates")), Qt::LeftButton);
        }
        sheet.addRow(caption, {grabWindow(&frame)});
    };
    testing::FakeHttpServer slow;
    slow.answer = [](const testing::HttpRequest&) { return testing::HttpAnswer{200, {}, {}, true}; };
    QNetworkAccessManager network;
    ProcessCommandRunner runner;
    DesktopUpdates updates(
        {slow.url(QStringLiteral("/desktopUpdateConfig")), QUrl(QStringLiteral("https://u/f")), {}},
        QStringLiteral("linux-x64"), {network, runner, nullptr, PackageInfo{"1.3.0", 41}, systemClock()});
    // Has to come before the "checking" row: both use the same service, and the click there starts
    // a check on it.
    add(QStringLiteral("ready"), new AppUpdateRow(&updates, PackageInfo{"1.3.0", 41}), false);
    add(QStringLiteral("checking"), new AppUpdateRow(&updates, PackageInfo{"1.3.0", 41}), true);
    // The row takes a null service as a state of its own, just as the next one takes a missing
    // version.
    add(QStringLiteral("no update service"), new AppUpdateRow(nullptr, PackageInfo{"1.3.0", 41}), false);
    add(QStringLiteral("version unreadable"), new AppUpdateRow(&updates, std::nullopt), false);
    return sheet.render();
}

// banners() and rows() go through their states on one sheet, while the required screen fills a
// window and so gets one picture for each pose and platform.
const bool registered = [] {
    add(QStringLiteral("update-banner"), banners);
    add(QStringLiteral("update-required"),
        [] { return requiredScreen(UpdatePose::offer, DesktopUpdates::macosPlatform); });
    add(QStringLiteral("update-required-download"),
        [] { return requiredScreen(UpdatePose::offer, DesktopUpdates::linuxPlatform); });
    add(QStringLiteral("update-required-message"),
        [] { return requiredScreen(UpdatePose::message, DesktopUpdates::macosPlatform); });
    add(QStringLiteral("update-required-installing"),
        [] { return requiredScreen(UpdatePose::installing, DesktopUpdates::macosPlatform); });
    add(QStringLiteral("update-settings-row"), rows);
    return true;
}();

} // namespace
} // namespace vesko::gallery
