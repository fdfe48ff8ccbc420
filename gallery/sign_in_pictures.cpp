// Pictures of the sign-in page (the e-mail area closed and open, each kind of message, each busy state)
// and of the policy viewer, on a real session service whose peers are loopback fakes.
#include "gallery.h"
#include "tests/support/fake_http_server.h"
#include "tests/support/fake_platform.h"
#include "tests/support/manual_clock.h"
#include "tests/support/temp_dir.h"
#include "vesko_desktop/auth/auth_service.h"
#include "vesko_desktop/auth/policy_dialog.h"
#include "vesko_desktop/auth/sign_in_page.h"
#include "vesko_desktop/platform/asset_bundle.h"
#include "vesko_desktop/ui/controls/buttons.h"
#include "vesko_desktop/ui/controls/pressable.h"
#include "vesko_desktop/ui/controls/text_field.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QTest>
#include <memory>

namespace vesko::gallery {
namespace {

using namespace std::chrono_literals;

// A real sign-in page and its service are run against a loopback server, a fake command runner and
// a clock moved by hand, and the page is grabbed in its various states. The picture functions
// mostly press the page's own controls, so messages and busy states come from the code under the
// page and are not painted on. A scene whose sign-in is still under way has to bring it to an end
// before it is destroyed. Sheets make a new scene for each row, so nothing carries over from one
// row to the next.
struct SignInScene {
    testing::TempDataDir dir;
    testing::FakeHttpServer identity;
    testing::ManualClock clock;
    testing::FakeCommandRunner runner;
    QNetworkAccessManager network;
    AppAssetBundle assets{QCoreApplication::applicationDirPath()};
    // The service is handed the clock, network and runner declared above, and the page is handed
    // the service. Members are destroyed in reverse order, so each goes before what it uses.
    std::unique_ptr<DesktopAuthService> service;
    std::unique_ptr<DesktopSignInPage> page;

    // `macOS` goes to both the service's options and the page, which must agree on the platform.
    explicit SignInScene(bool macOS = false) {
        AuthServiceOptions options;
        options.endpoints.identityApiKey = QStringLiteral("gallery-key");
        // The four URLs set here lead to the same loopback server, so one `identity.answer`
        // replies to whichever of them is called.
        options.endpoints.identityToolkitUrl = identity.url(QString()).toString();
        options.endpoints.secureTokenUrl = identity.url(QString()).toString();
        options.endpoints.googleClientId = QStringLiteral("gallery-client");
        options.endpoints.googleClientSecret = QStringLiteral("gallery-secret");
        options.endpoints.googleAuthUrl = identity.url(QString()).toString();
        options.endpoints.googleTokenUrl = identity.url(QString()).toString();
        options.endpoints.webAppConfig =
            QStringLiteral(R"({"apiKey":"gallery-web-key","authDomain":"id.example"})");
        options.endpoints.identityProjectId = QStringLiteral("gallery");
        options.clock = &clock;
        options.macOS = macOS;
        service = std::make_unique<DesktopAuthService>(dir.paths(), network, runner, options);
        page = std::make_unique<DesktopSignInPage>(*service, assets, macOS);
        page->resize(1040, 720);
        // Ends the entrance and puts the balloons at a fixed point of their cycle, so that the
        // picture does not depend on the moment it is taken.
        page->finishEntrance();
        page->balloons()->setCyclePosition(0.37);
    }

    // Lets the service's steps run to their end before the scene goes.
    void settleService(int limitMs = 4000) {
        // The limit is real time, not the manual clock's. A step that waits on `clock` needs
        // advance() before this call, or the wait runs out and only a warning is left.
        if (!QTest::qWaitFor([&] { return !service->isLoading(); }, limitMs)) {
            qWarning("gallery: the sign-in did not end");
        }
    }

    // Gives null when the page has no child of this type and name. The callers use the result
    // unchecked, so the names they pass must match the page's object names.
    template <typename T>
    T* find(const char* name) const {
        return page->findChild<T*>(QString::fromLatin1(name));
    }

    void openEmail(const char* email = "ana@example.org", const char* password = "correct horse") {
        page->section()->setEmailFieldsShown(true);
        find<TextField>("emailField")->setText(QString::fromLatin1(email));
        find<TextField>("passwordField")->setText(QString::fromLatin1(password));
    }

    // A sign-in of the service whose identity reply is `answer`, run to its end.
    void failEmailWith(int status, const QByteArray& body) {
        // Captures copies, because the server keeps the function and calls it later, when the
        // request arrives. It must be in place before the button is pressed.
        identity.answer = [status, body](const testing::HttpRequest&) {
            return testing::HttpAnswer{status, body};
        };
        openEmail();
        find<Pressable>("emailSignInButton")->activate();
        // Pressing only starts the sign-in. Without this wait the picture could show the busy
        // state instead of the message.
        settleService();
    }

    QImage picture() {
        grabWindow(page.get());
        // Set again because the balloons may have moved on during the first grab, whose image is
        // dropped.
        page->balloons()->setCyclePosition(0.37);
        return grabWindow(page.get());
    }
};

QImage closed() {
    SignInScene scene;
    return scene.picture();
}

QImage emailOpen() {
    SignInScene scene;
    scene.openEmail();
    return scene.picture();
}

QImage appleOnMacOS() {
    SignInScene scene(true);
    return scene.picture();
}

QImage messages() {
    Sheet sheet(QStringLiteral("Sign-in messages"));
    sheet.setColumns({QStringLiteral("page")});
    // For input that is turned down before a request is needed: no answer is set on the server and
    // nothing is waited for.
    const auto local = [](const char* email, const char* password) {
        SignInScene scene;
        scene.openEmail(email, password);
        scene.find<Pressable>("emailSignInButton")->activate();
        return scene.picture().scaledToWidth(620, Qt::SmoothTransformation);
    };
    // For messages that depend on the server's reply, which has to arrive before the picture is
    // taken.
    const auto service = [](int status, const QByteArray& body) {
        SignInScene scene;
        scene.failEmailWith(status, body);
        return scene.picture().scaledToWidth(620, Qt::SmoothTransformation);
    };
    sheet.addRow(QStringLiteral("no \u201c@\u201d"), {local("ana.example.org", "correct horse")});
    sheet.addRow(QStringLiteral("short password"), {local("ana@example.org", "12345")});
    sheet.addRow(QStringLiteral("wrong password"),
                 {service(400, R"({"error":{"message":"INVALID_LOGIN_CREDENTIALS"}})")});
    // The reply carries further text after the error code, so this row also covers a code that is
    // not the whole message.
    sheet.addRow(QStringLiteral("too many attempts"),
                 {service(400, R"({"error":{"message":"TOO_MANY_ATTEMPTS_TRY_LATER : Access disabled."}})")});
    // A gateway's HTML page in place of the service's JSON gives the message for a failed
    // connection.
    sheet.addRow(QStringLiteral("no connection"), {service(502, "<html>Bad gateway</html>")});
    return sheet.render();
}

// Each block grabs the page while its sign-in is still waiting, and only then lets the sign-in
// end.
QImage busy() {
    Sheet sheet(QStringLiteral("Sign-in busy states"));
    sheet.setColumns({QStringLiteral("page")});
    {
        // Google waits for the browser, which the fake runner never opens.
        SignInScene scene;
        scene.find<Pressable>("googleButton")->activate();
        sheet.addRow(QStringLiteral("Google"),
                     {scene.picture().scaledToWidth(620, Qt::SmoothTransformation)});
        // Moves the service's time forward by 180 seconds at once, so the wait for the browser can
        // run out without anyone sitting through it.
        scene.clock.advance(180s);
        scene.settleService();
    }
    {
        SignInScene scene(true);
        scene.find<Pressable>("appleButton")->activate();
        sheet.addRow(QStringLiteral("Apple"), {scene.picture().scaledToWidth(620, Qt::SmoothTransformation)});
        scene.clock.advance(180s);
        scene.settleService();
    }
    {
        // The identity service holds the e-mail sign-in's request.
        SignInScene scene;
        // The reply is held for 2000 ms, which leaves time for the picture. settleService() then
        // waits up to 4000 ms, longer than the hold, so the clock need not be moved here.
        scene.identity.answer = [](const testing::HttpRequest&) {
            return testing::HttpAnswer{200, "{}", 2000ms};
        };
        scene.openEmail();
        scene.find<Pressable>("emailSignInButton")->activate();
        sheet.addRow(QStringLiteral("e-mail"),
                     {scene.picture().scaledToWidth(620, Qt::SmoothTransformation)});
        scene.settleService();
    }
    return sheet.render();
}

// `link` is the object name of a link on the page. The page is grabbed once before the press, and
// the event loop then runs for 50 ms to let the viewer open.
QImage policy(const char* link) {
    SignInScene scene;
    scene.picture();
    scene.find<Pressable>(link)->activate();
    QTest::qWait(50);
    return scene.picture();
}

QImage policyMissing() {
    SignInScene scene;
    // The links would open the viewer on the scene's own assets, so the dialog is shown directly
    // with a bundle that was given no files.
    testing::FakeAssetBundle none;
    scene.picture();
    // Kept in a variable so that it lasts until the picture is taken. Being declared last, it goes
    // before the bundle and the page.
    auto showing = DesktopPolicyViewerDialog::show(
        scene.page.get(), none, QStringLiteral("assets/policies/terms_and_conditions.html"),
        QStringLiteral("Terms of Service"));
    QTest::qWait(50);
    return scene.picture();
}

// Pictures are registered as functions without arguments, hence the lambdas that fix the link's
// name for policy().
const bool registered = [] {
    add(QStringLiteral("sign-in-page"), closed);
    add(QStringLiteral("sign-in-page-email"), emailOpen);
    add(QStringLiteral("sign-in-page-macos"), appleOnMacOS);
    add(QStringLiteral("sign-in-messages"), messages);
    add(QStringLiteral("sign-in-busy"), busy);
    add(QStringLiteral("policy-viewer-terms"), [] { return policy("termsLink"); });
    add(QStringLiteral("policy-viewer-privacy"), [] { return policy("privacyLink"); });
    add(QStringLiteral("policy-viewer-failed"), policyMissing);
    return true;
}();

} // namespace
} // namespace vesko::gallery
