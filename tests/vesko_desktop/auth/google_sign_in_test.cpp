#include "tests/support/fake_http_server.h"
#include "tests/support/fake_platform.h"
#include "tests/support/manual_clock.h"
#include "tests/support/run_task.h"
#include "tests/support/sign_in_peers.h"
#include "tests/support/temp_dir.h"
#include "vesko_desktop/auth/auth_service.h"
#include "vesko_desktop/auth/google_sign_in.h"
#include "vesko_desktop/platform/command_runner.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QRegularExpression>
#include <QTcpServer>
#include <gtest/gtest.h>

namespace vesko {
namespace {

using testing::FakeHttpServer;
using testing::HttpAnswer;
using testing::HttpRequest;
using testing::jsonAnswer;
using testing::runTask;

TEST(PkceTest, VerifierAndChallengeAreUnpaddedBase64Url) {
    const QRegularExpression form(QStringLiteral("^[A-Za-z0-9_-]{43}$"));
    const QString first = generateCodeVerifier();
    EXPECT_TRUE(form.match(first).hasMatch()) << first.toStdString();
    EXPECT_NE(first, generateCodeVerifier());
    EXPECT_TRUE(form.match(generateCodeChallenge(first)).hasMatch());
    // The worked example of RFC 7636, appendix B.
    EXPECT_EQ(generateCodeChallenge(QStringLiteral("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk")),
              QStringLiteral("E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM"));
}

class GoogleSignInTest : public ::testing::Test {
protected:
    GoogleSignInTest() {
        identity.answer = [this](const HttpRequest& request) {
            if (request.path() != "/v1/accounts:signInWithIdp") {
                return HttpAnswer{404, {}};
            }
            return identityAnswer ? identityAnswer(request)
                                  : jsonAnswer(200, {{"localId", "identity-uid"},
                                                     {"email", "ann@example.com"},
                                                     {"displayName", "Ann"},
                                                     {"idToken", "session-id-token"},
                                                     {"refreshToken", "session-refresh-token"},
                                                     {"expiresIn", "3600"}});
        };
        useBrowser();
    }

    // The runner opens every address in the fake browser.
    void useBrowser() {
        runner.onStartDetached = [this](const testing::FakeCommandRunner::Command& command) {
            openedUrl = QUrl(command.arguments.value(0));
            if (beforeBrowser) {
                beforeBrowser();
            }
            browser.open(openedUrl);
        };
    }

    DesktopAuthService& service(bool macOS = false) {
        AuthServiceOptions options;
        options.endpoints.identityApiKey = QStringLiteral("api-key");
        options.endpoints.identityToolkitUrl = testing::baseUrl(identity);
        options.endpoints.googleClientId = QStringLiteral("123-abc.apps.example.com");
        options.endpoints.googleClientSecret = clientSecret;
        options.endpoints.googleAuthUrl = google.baseUrl();
        options.endpoints.googleTokenUrl = google.baseUrl();
        options.clock = &clock;
        options.limits.signInReply = std::chrono::milliseconds(500);
        options.macOS = macOS;
        m_service = std::make_unique<DesktopAuthService>(dir.paths(), network, runner, options);
        return *m_service;
    }

    QUrl redirectUri() const {
        return QUrl(
            google.lastAuthorization.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded));
    }

    testing::TempDataDir dir;
    testing::ManualClock clock{QDateTime::fromMSecsSinceEpoch(1'800'000'000'000)};
    FakeHttpServer identity;
    std::function<HttpAnswer(const HttpRequest&)> identityAnswer;
    testing::FakeGoogleOAuth google{QStringLiteral("123-abc.apps.example.com"),
                                    QStringLiteral("client-secret")};
    testing::FakeBrowser browser;
    std::function<void()> beforeBrowser;
    QUrl openedUrl;
    QString clientSecret = QStringLiteral("client-secret");
    QNetworkAccessManager network;
    testing::FakeCommandRunner runner;
    std::unique_ptr<DesktopAuthService> m_service;
};

TEST_F(GoogleSignInTest, SignsInThroughTheBrowserAndStoresTheIdentitySession) {
    for (const bool macOS : {false, true}) {
        SCOPED_TRACE(macOS ? "macOS" : "Linux");
        runner.commands.clear();
        DesktopAuthService& auth = service(macOS);
        ASSERT_TRUE(runTask(auth.signInWithGoogle()))
            << auth.errorMessage().value_or(QString()).toStdString();

        ASSERT_EQ(runner.commands.size(), 1u);
        EXPECT_EQ(runner.commands[0].program, macOS ? QStringLiteral("open") : QStringLiteral("xdg-open"));
        EXPECT_TRUE(runner.commands[0].detached);
        EXPECT_EQ(openedUrl.path(), QStringLiteral("/o/oauth2/v2/auth"));
        QStringList names;
        for (const auto& [name, value] : QUrlQuery(openedUrl).queryItems()) {
            names.append(name);
        }
        EXPECT_EQ(names, (QStringList{"client_id", "redirect_uri", "response_type", "scope", "code_challenge",
                                      "code_challenge_method", "nonce"}));
        const QUrlQuery& query = google.lastAuthorization;
        EXPECT_EQ(query.queryItemValue(QStringLiteral("scope"), QUrl::FullyDecoded),
                  QStringLiteral("openid email profile"));
        EXPECT_EQ(query.queryItemValue(QStringLiteral("nonce")), QStringLiteral("1800000000000"));
        EXPECT_EQ(redirectUri().host(), QStringLiteral("127.0.0.1"));
        EXPECT_EQ(redirectUri().path(), QStringLiteral("/auth_callback"));
        EXPECT_GT(redirectUri().port(), 0);
        EXPECT_EQ(google.acceptedExchanges, macOS ? 2 : 1) << google.refusal.toStdString();

        ASSERT_EQ(identity.requests().size(), macOS ? 2u : 1u);
        EXPECT_EQ(identity.requests().back().query().queryItemValue(QStringLiteral("key")),
                  QStringLiteral("api-key"));
        const Json body = testing::jsonBody(identity.requests().back());
        EXPECT_EQ(body["requestUri"], "http://localhost");
        EXPECT_EQ(body["returnSecureToken"], true);
        const QUrlQuery postBody(QString::fromStdString(body["postBody"].get<std::string>()));
        EXPECT_EQ(postBody.queryItemValue(QStringLiteral("id_token"), QUrl::FullyDecoded), google.idToken);
        EXPECT_EQ(postBody.queryItemValue(QStringLiteral("providerId")), QStringLiteral("google.com"));

        EXPECT_TRUE(testing::processEventsUntil([&] { return browser.lastStatus.has_value(); }));
        EXPECT_TRUE(browser.lastPage.contains("Signed in to Vesko!"));
        QFile file(dir.filePath(QStringLiteral("auth_session.json")));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(Json::parse(file.readAll().toStdString())["uid"], "identity-uid");
        EXPECT_FALSE(auth.isLoading());
        browser.lastStatus.reset();
    }
}

TEST_F(GoogleSignInTest, ARedirectWithoutCodeEndsTheSignIn) {
    const std::pair<std::optional<QString>, QString> cases[] = {
        {QStringLiteral("access_denied"), QStringLiteral("access_denied")},
        {std::nullopt, QStringLiteral("Sign in was canceled.")},
    };
    for (const auto& [error, message] : cases) {
        browser.lastStatus.reset();
        if (error) {
            google.denyWith = error;
            beforeBrowser = nullptr;
        } else {
            // The browser lands on the callback with neither parameter.
            runner.onStartDetached = [this](const testing::FakeCommandRunner::Command& command) {
                const QUrl authorization(command.arguments.value(0));
                browser.open(QUrl(QUrlQuery(authorization)
                                      .queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded)));
            };
        }
        DesktopAuthService& auth = service();
        EXPECT_FALSE(runTask(auth.signInWithGoogle()));
        EXPECT_EQ(auth.errorMessage(), message);
        EXPECT_TRUE(testing::processEventsUntil([&] { return browser.lastStatus.has_value(); }));
        EXPECT_TRUE(browser.lastPage.contains("Sign in canceled"));
    }
    EXPECT_EQ(google.acceptedExchanges, 0);
    EXPECT_TRUE(identity.requests().empty());
}

TEST_F(GoogleSignInTest, StrayRequestsGet404AndTheWaitGoesOn) {
    beforeBrowser = [this] {
        const quint16 port =
            QUrl(QUrlQuery(openedUrl).queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded))
                .port();
        const auto stray = testing::sendRaw(port, "GET /favicon.ico HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        EXPECT_EQ(stray.status, 404);
    };
    DesktopAuthService& auth = service();
    EXPECT_TRUE(runTask(auth.signInWithGoogle()));
}

TEST_F(GoogleSignInTest, NoRedirectInTimeFailsAndFreesThePort) {
    runner.onStartDetached = [this](const testing::FakeCommandRunner::Command& command) {
        openedUrl = QUrl(command.arguments.value(0));
    };
    DesktopAuthService& auth = service();
    auto running = auth.signInWithGoogle();
    clock.advance(std::chrono::seconds(179));
    EXPECT_TRUE(auth.isLoading());
    clock.advance(std::chrono::seconds(1));
    EXPECT_FALSE(runTask(std::move(running)));
    EXPECT_EQ(auth.errorMessage(), QStringLiteral("Google sign in failed: Timed out."));
    const QUrl redirect(
        QUrlQuery(openedUrl).queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded));
    QTcpServer again;
    EXPECT_TRUE(again.listen(QHostAddress(QHostAddress::LocalHost), static_cast<quint16>(redirect.port())));
}

TEST_F(GoogleSignInTest, RefusalsAfterTheRedirectShowTheirMessage) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        QString message;
    };
    const QString unable = QStringLiteral("Google sign in failed: Unable to complete sign in.");
    const Case cases[] = {
        {"code exchange refused", [this] { clientSecret = QStringLiteral("wrong-secret"); },
         QStringLiteral("The OAuth client was not found.")},
        {"no ID token", [this] { google.idToken.clear(); },
         QStringLiteral("Google did not return an ID token.")},
        {"identity service refuses",
         [this] {
             identityAnswer = [](const HttpRequest&) {
                 return jsonAnswer(400, {{"error", {{"message", "INVALID_IDP_RESPONSE : bad token"}}}});
             };
         },
         QStringLiteral("Authentication error: INVALID_IDP_RESPONSE : bad token")},
        {"identity reply lacks localId",
         [this] {
             identityAnswer = [](const HttpRequest&) {
                 return jsonAnswer(200, {{"idToken", "i"}, {"refreshToken", "r"}});
             };
         },
         unable},
        {"identity sign-in trickles past the limit",
         [this] {
             identityAnswer = [](const HttpRequest&) {
                 HttpAnswer answer = jsonAnswer(200, {{"localId", "identity-uid"},
                                                      {"idToken", "session-id-token"},
                                                      {"refreshToken", "session-refresh-token"}});
                 answer.trickle = std::chrono::milliseconds(100);
                 return answer;
             };
         },
         QStringLiteral("Google sign in failed: Timed out.")},
        {"browser command missing",
         [this] {
             runner.onStartDetached = [](const testing::FakeCommandRunner::Command&) {
                 throw CommandError("Could not run xdg-open: No such file or directory");
             };
         },
         unable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clientSecret = QStringLiteral("client-secret");
        google.idToken = QStringLiteral("google-id-token");
        identityAnswer = nullptr;
        useBrowser();
        c.arrange();
        DesktopAuthService& auth = service();
        EXPECT_FALSE(runTask(auth.signInWithGoogle()));
        EXPECT_EQ(auth.errorMessage(), c.message);
        EXPECT_FALSE(auth.sessionUser());
    }
}

} // namespace
} // namespace vesko
