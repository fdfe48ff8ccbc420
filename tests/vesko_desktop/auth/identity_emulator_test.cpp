// Sign-in against the identity emulator that tools/test starts; skipped when no emulator is named.
#include "tests/support/fake_http_server.h"
#include "tests/support/fake_platform.h"
#include "tests/support/manual_clock.h"
#include "tests/support/run_task.h"
#include "tests/support/sign_in_peers.h"
#include "tests/support/temp_dir.h"
#include "vesko_desktop/auth/auth_service.h"
#include "vesko_desktop/auth/http_post.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QUuid>
#include <gtest/gtest.h>

namespace vesko {
namespace {

using testing::runTask;

constexpr const char* emulatorVariable = "VESKO_TEST_IDENTITY_EMULATOR";
constexpr const char* projectId = "demo-vesko";

// Runs the sign-in service against the emulator, with a fake command runner in place of a browser.
// GoogleTest builds a new fixture for each test, so the session directory, runner and service
// start fresh, while accounts live on in the emulator.
class IdentityEmulatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        emulator = qEnvironmentVariable(emulatorVariable);
        if (emulator.isEmpty()) {
            GTEST_SKIP() << emulatorVariable << " names no identity emulator; tools/test starts one";
        }
        // Pages are opened to completion (Apple) or detached (Google).
        runner.onRun = [this](const testing::FakeCommandRunner::Command& command) {
            // The hooks read browserOpens at call time, so a test can assign it after SetUp. It
            // stays empty in the email and restore tests, and calling an empty std::function
            // throws, hence the checks.
            if (browserOpens) {
                browserOpens(QUrl(command.arguments.value(0)));
            }
            return CommandResult{};
        };
        runner.onStartDetached = [this](const testing::FakeCommandRunner::Command& command) {
            if (browserOpens) {
                browserOpens(QUrl(command.arguments.value(0)));
            }
        };
    }

    // Both service URLs keep the public host name as the first path segment under the emulator's
    // address. Tests alter the returned copy before passing it to service().
    IdentityEndpoints endpoints() const {
        IdentityEndpoints endpoints;
        endpoints.identityApiKey = QStringLiteral("emulator-key");
        endpoints.webAppConfig = QStringLiteral(
            R"({"apiKey":"emulator-web-key","authDomain":"demo-vesko.example","projectId":"demo-vesko","appId":"1:0:web:0"})");
        endpoints.identityProjectId = QString::fromLatin1(projectId);
        endpoints.identityToolkitUrl = emulator + QStringLiteral("/identitytoolkit.googleapis.com");
        endpoints.secureTokenUrl = emulator + QStringLiteral("/securetoken.googleapis.com");
        endpoints.googleClientId = QStringLiteral("desktop-client");
        endpoints.googleClientSecret = QStringLiteral("desktop-secret");
        return endpoints;
    }

    // Each call replaces the clock and the service, so a reference returned by an earlier call
    // must not be used afterwards. The data directory stays the same, so a later service can find
    // the session file an earlier one wrote.
    DesktopAuthService& service(IdentityEndpoints custom, QDateTime now = QDateTime::currentDateTime()) {
        AuthServiceOptions options;
        options.endpoints = std::move(custom);
        m_clock = std::make_unique<testing::ManualClock>(now);
        options.clock = m_clock.get();
        m_service = std::make_unique<DesktopAuthService>(dir.paths(), network, runner, options);
        return *m_service;
    }

    // Calls the emulator's REST interface directly, as a second client would.
    Json call(const QString& path, const Json& body) {
        // A status other than 200 marks the test as failed but lets it go on, and a reply that is
        // no JSON object becomes an empty one.
        const auto reply = runTask(
            httpPost(network, QUrl(emulator + path + QStringLiteral("?key=emulator-key")), "application/json",
                     QByteArray::fromStdString(body.dump()), std::chrono::seconds(10)));
        EXPECT_EQ(reply.status, 200) << reply.body.toStdString();
        return jsonObject(reply.body).value_or(Json::object());
    }

    // Accounts from other tests may still exist in the emulator, so a random address avoids a
    // clash and also serves as one with no account.
    static QString uniqueEmail() {
        return QStringLiteral("user-%1@vesko.test").arg(QUuid::createUuid().toString(QUuid::Id128));
    }

    // Yields a null value when the file cannot be opened, so a comparison with an expected string
    // fails instead of ending the run.
    Json sessionFile() const {
        QFile file(dir.filePath(QStringLiteral("auth_session.json")));
        return file.open(QIODevice::ReadOnly) ? Json::parse(file.readAll().toStdString()) : Json();
    }

    QString emulator;
    testing::TempDataDir dir;
    QNetworkAccessManager network;
    testing::FakeCommandRunner runner;
    std::function<void(const QUrl&)> browserOpens;
    // Declared before the service, which is given a raw pointer to it: members are destroyed in
    // reverse order, so the service goes first at teardown.
    std::unique_ptr<testing::ManualClock> m_clock;
    std::unique_ptr<DesktopAuthService> m_service;
};

TEST_F(IdentityEmulatorTest, EmailSignInAndItsRefusals) {
    const QString email = uniqueEmail();
    const Json account =
        call(QStringLiteral("/identitytoolkit.googleapis.com/v1/accounts:signUp"),
             Json{{"email", email.toStdString()}, {"password", "vesko-dev"}, {"returnSecureToken", true}});

    DesktopAuthService& auth = service(endpoints());
    // The space before the address must neither stop the sign-in nor reach the session file, which
    // is compared with the bare address below.
    ASSERT_TRUE(runTask(auth.signInWithEmail(QStringLiteral(" ") + email, QStringLiteral("vesko-dev"))))
        << auth.errorMessage().value_or(QString()).toStdString();
    EXPECT_EQ(auth.sessionUser()->uid.toStdString(), account["localId"]);
    EXPECT_EQ(sessionFile()["email"], email.toStdString());

    const QString incorrect = QStringLiteral("Incorrect email or password. Please check and try again.");
    // The pairs are a known address with a wrong password and an unknown address with the right
    // one. Both must give the same text, so the message does not reveal whether an account exists.
    for (const auto& [address, password] : {std::pair{email, QStringLiteral("wrong-password")},
                                            std::pair{uniqueEmail(), QStringLiteral("vesko-dev")}}) {
        DesktopAuthService& refused = service(endpoints());
        EXPECT_FALSE(runTask(refused.signInWithEmail(address, password)));
        EXPECT_EQ(refused.errorMessage(), incorrect);
    }
}

TEST_F(IdentityEmulatorTest, RestoredSessionCloseToExpiryIsRefreshed) {
    const QString email = uniqueEmail();
    const Json account =
        call(QStringLiteral("/identitytoolkit.googleapis.com/v1/accounts:signUp"),
             Json{{"email", email.toStdString()}, {"password", "vesko-dev"}, {"returnSecureToken", true}});
    // One instant sets both the stored expiry and the service's clock, so exactly 60,000 ms remain
    // however long the setup takes. The stored expiry has not passed, yet it is so close that
    // init() must exchange the refresh token.
    const QDateTime now = QDateTime::currentDateTime();
    const Json stored{{"uid", account["localId"]},
                      {"email", email.toStdString()},
                      {"displayName", nullptr},
                      {"idToken", "stale-id-token"},
                      {"refreshToken", account["refreshToken"]},
                      {"expiresAt", now.toMSecsSinceEpoch() + 60'000}};
    QFile file(dir.filePath(QStringLiteral("auth_session.json")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray::fromStdString(stored.dump()));
    file.close();

    DesktopAuthService& auth = service(endpoints(), now);
    runTask(auth.init());
    ASSERT_TRUE(auth.isSignedIn());
    EXPECT_NE(auth.sessionUser()->idToken, QStringLiteral("stale-id-token"));
    EXPECT_FALSE(auth.sessionUser()->refreshToken.isEmpty());
    const Json rewritten = sessionFile();
    EXPECT_EQ(rewritten["idToken"], auth.sessionUser()->idToken.toStdString());
    // The new expiry counts from the manual clock, not from real time, which makes an exact
    // comparison possible. With now at 1,000,000 ms, the stored expiry is 1,060,000 and the
    // rewritten one 4,600,000.
    EXPECT_EQ(rewritten["expiresAt"], now.toMSecsSinceEpoch() + 3'600'000);
}

TEST_F(IdentityEmulatorTest, GoogleTokenIsTradedForAnIdentitySession) {
    testing::FakeGoogleOAuth google(QStringLiteral("desktop-client"), QStringLiteral("desktop-secret"));
    const QString email = uniqueEmail();
    // The emulator accepts bare JSON claims in place of a signed ID token. The sub value differs
    // from the id the emulator assigns, so the checks below can tell whose id the session holds.
    google.idToken = QString::fromStdString(
        Json{{"sub", "google-" + email.toStdString()}, {"email", email.toStdString()}}.dump());
    testing::FakeBrowser browser;
    browserOpens = [&browser](const QUrl& url) { browser.open(url); };
    IdentityEndpoints withGoogle = endpoints();
    // Only the Google addresses point at the local peer; identity calls still reach the emulator,
    // so the token obtained from one is traded at the other.
    withGoogle.googleAuthUrl = google.baseUrl();
    withGoogle.googleTokenUrl = google.baseUrl();

    DesktopAuthService& auth = service(withGoogle);
    ASSERT_TRUE(runTask(auth.signInWithGoogle())) << auth.errorMessage().value_or(QString()).toStdString();
    EXPECT_EQ(auth.sessionUser()->email, email);
    EXPECT_FALSE(auth.sessionUser()->uid.isEmpty());
    EXPECT_NE(auth.sessionUser()->uid, QStringLiteral("google-") + email)
        << "the identity service's id, not Google's";
    EXPECT_EQ(sessionFile()["uid"], auth.sessionUser()->uid.toStdString());
}

TEST_F(IdentityEmulatorTest, AppleRefreshTokenIsExchangedAndItsClaimsChecked) {
    // Both rounds hand over a refresh token the emulator really issued. Only the configured
    // project differs, so the second refusal comes from the check of the claims and not from a
    // failed exchange.
    for (const bool sameProject : {true, false}) {
        SCOPED_TRACE(sameProject ? "the app's project" : "another project");
        const QString email = uniqueEmail();
        const Json idp = call(
            QStringLiteral("/identitytoolkit.googleapis.com/v1/accounts:signInWithIdp"),
            Json{{"postBody",
                  "id_token=" +
                      Json{{"sub", "apple-" + email.toStdString()}, {"email", email.toStdString()}}.dump() +
                      "&providerId=apple.com"},
                 {"requestUri", "http://localhost"},
                 {"returnSecureToken", true}});
        const QByteArray pageToken = QByteArray::fromStdString(idp["refreshToken"].get<std::string>());
        // The token is captured by value because browserOpens belongs to the fixture and outlives
        // this loop round.
        browserOpens = [pageToken](const QUrl& page) {
            const QByteArray host = "localhost:" + QByteArray::number(page.port());
            const QByteArray body = "{\"refreshToken\":\"" + pageToken + "\"}";
            testing::sendRaw(static_cast<quint16>(page.port()),
                             "POST " + page.path().toLatin1() + "/complete HTTP/1.1\r\nHost: " + host +
                                 "\r\nOrigin: http://" + host +
                                 "\r\nContent-Type: application/json\r\nContent-Length: " +
                                 QByteArray::number(body.size()) + "\r\n\r\n" + body);
        };
        IdentityEndpoints settings = endpoints();
        if (!sameProject) {
            settings.identityProjectId = QStringLiteral("demo-other");
        }
        DesktopAuthService& auth = service(settings);
        // The browser answers from inside the opener; the callback lands before the wait starts.
        const bool signedIn = runTask(auth.signInWithApple());
        if (sameProject) {
            ASSERT_TRUE(signedIn) << auth.errorMessage().value_or(QString()).toStdString();
            EXPECT_EQ(auth.sessionUser()->uid.toStdString(), idp["localId"]);
            EXPECT_EQ(auth.sessionUser()->email, email);
        } else {
            EXPECT_FALSE(signedIn);
            EXPECT_EQ(auth.errorMessage(), QStringLiteral("Apple sign-in did not finish. Please try again."));
        }
    }
}

} // namespace
} // namespace vesko
