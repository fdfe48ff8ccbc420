// Every sign-in path, run with known secrets, writes none of them to the log.
#include "tests/support/fake_http_server.h"
#include "tests/support/fake_platform.h"
#include "tests/support/log_capture.h"
#include "tests/support/run_task.h"
#include "tests/support/sign_in_peers.h"
#include "tests/support/temp_dir.h"
#include "vesko_desktop/auth/auth_service.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <gtest/gtest.h>

namespace vesko {
namespace {

using testing::FakeHttpServer;
using testing::HttpAnswer;
using testing::HttpRequest;
using testing::jsonAnswer;
using testing::runTask;

// Joins three parts with dots in the shape of a JWT, using base64url without padding. The header
// {} becomes e30 and the last part is the plain text sig, so the token carries readable claims but
// no real signature.
QString unsignedToken(const Json& claims) {
    const auto part = [](const std::string& text) {
        return QByteArray::fromStdString(text).toBase64(QByteArray::Base64UrlEncoding |
                                                        QByteArray::OmitTrailingEquals);
    };
    return QString::fromLatin1(part("{}") + '.' + part(claims.dump()) + ".sig");
}

// Drives restore, email, Google and Apple sign-in under one log capture, including failures that
// write log lines, then searches the captured text for the listed secrets. The values are
// distinct, so a match names the one that was logged. A new secret has to join the list at the end
// or it is not looked for.
TEST(LogSecretsTest, NoSignInPathLogsATokenKeySecretPasswordCodeOrVerifier) {
    const QString apiKey = QStringLiteral("Api-Key-Secret-0001");
    const QString webKey = QStringLiteral("Web-Key-Secret-0002");
    const QString clientSecret = QStringLiteral("Client-Secret-0003");
    const QString password = QStringLiteral("Password-Secret-0004");
    const QString sessionId = QStringLiteral("Session-Id-Secret-0005");
    const QString sessionRefresh = QStringLiteral("Session-Refresh-Secret-0006");
    const QString storedRefresh = QStringLiteral("Stored-Refresh-Secret-0007");
    const QString corruptToken = QStringLiteral("Corrupt-File-Secret-0008");
    const QString pageToken = QStringLiteral("Page-Token-Secret-0009");
    // The audience differs from the vesko-id project configured below, so Apple sign-in gets as
    // far as a complete token reply and is then refused.
    const QString appleIdToken = unsignedToken({{"aud", "other-project"},
                                                {"sub", "u"},
                                                {"exp", 1},
                                                {"firebase", {{"sign_in_provider", "apple.com"}}}});

    testing::TempDataDir dir;
    testing::FakeGoogleOAuth google(QStringLiteral("client-id"), clientSecret);
    google.idToken = QStringLiteral("Google-Id-Token-Secret-0010");
    FakeHttpServer identity;
    bool refreshFails = false;
    // One server plays both identity interfaces, told apart by the path: /v1/token exchanges
    // refresh tokens and anything else is treated as a sign-in. The capture is by reference, so
    // flipping refreshFails changes later replies.
    identity.answer = [&](const HttpRequest& request) {
        if (request.path().endsWith("/v1/token")) {
            // The malformed reply has status 200 and lacks id_token, yet still carries a refresh
            // token, so logging the rejected body would be caught.
            if (refreshFails) {
                return jsonAnswer(200, {{"refresh_token", sessionRefresh.toStdString()}});
            }
            return jsonAnswer(200, {{"id_token", appleIdToken.toStdString()},
                                    {"user_id", "u"},
                                    {"refresh_token", sessionRefresh.toStdString()}});
        }
        // Requests without a password, such as the Google trade, take the default and go on to the
        // success reply.
        if (testing::jsonBody(request).value("password", "") == "wrong") {
            return jsonAnswer(400, {{"error", {{"message", "INVALID_LOGIN_CREDENTIALS"}}}});
        }
        return jsonAnswer(200, {{"localId", "u"},
                                {"idToken", sessionId.toStdString()},
                                {"refreshToken", sessionRefresh.toStdString()},
                                {"expiresIn", "10"}});
    };
    testing::FakeBrowser browser;
    QNetworkAccessManager network;
    testing::FakeCommandRunner runner;
    // The Apple page is opened to completion, the Google page detached.
    runner.onRun = [&](const testing::FakeCommandRunner::Command& command) {
        const QUrl url(command.arguments.value(0));
        if (url.path().startsWith(QLatin1String("/apple/"))) {
            const QByteArray host = "localhost:" + QByteArray::number(url.port());
            const QByteArray body = "{\"refreshToken\":\"" + pageToken.toLatin1() + "\"}";
            testing::sendRaw(static_cast<quint16>(url.port()),
                             "POST " + url.path().toLatin1() + "/complete HTTP/1.1\r\nHost: " + host +
                                 "\r\nOrigin: http://" + host +
                                 "\r\nContent-Type: application/json\r\nContent-Length: " +
                                 QByteArray::number(body.size()) + "\r\n\r\n" + body);
        }
        return CommandResult{};
    };
    runner.onStartDetached = [&](const testing::FakeCommandRunner::Command& command) {
        browser.open(QUrl(command.arguments.value(0)));
    };

    AuthServiceOptions options;
    options.endpoints.identityApiKey = apiKey;
    options.endpoints.webAppConfig =
        QStringLiteral(R"({"apiKey":"%1","authDomain":"id.example"})").arg(webKey);
    options.endpoints.identityProjectId = QStringLiteral("vesko-id");
    options.endpoints.googleClientId = QStringLiteral("client-id");
    options.endpoints.googleClientSecret = clientSecret;
    options.endpoints.identityToolkitUrl = testing::baseUrl(identity);
    options.endpoints.secureTokenUrl = testing::baseUrl(identity);
    options.endpoints.googleAuthUrl = google.baseUrl();
    options.endpoints.googleTokenUrl = google.baseUrl();
    const QString sessionPath = dir.filePath(QStringLiteral("auth_session.json"));
    // WriteOnly truncates, so each call replaces the former session, and the QFile closes on
    // return, which flushes the text before a service reads it.
    const auto writeFile = [&](const QByteArray& text) {
        QFile file(sessionPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    };

    testing::LogCapture log;
    {
        // Restores: a corrupt file that holds a token, then a stale one whose refresh reply is malformed.
        writeFile("{\"refreshToken\":\"" + corruptToken.toLatin1() + "\",");
        // The text stops after a comma, so parsing fails with the token in its input, where an
        // error message that quotes the input would expose it.
        DesktopAuthService restoring(dir.paths(), network, runner, options);
        runTask(restoring.init());
        writeFile(QByteArray::fromStdString(
            Json{{"uid", "u"}, {"refreshToken", storedRefresh.toStdString()}, {"expiresAt", 0}}.dump()));
        // An expiry of 0 lies far in the past, so init() has to refresh; the flag must be set
        // before that request.
        refreshFails = true;
        DesktopAuthService refreshing(dir.paths(), network, runner, options);
        runTask(refreshing.init());
        // Apple sign-in below needs the complete token reply again.
        refreshFails = false;
    }
    DesktopAuthService auth(dir.paths(), network, runner, options);
    EXPECT_FALSE(runTask(auth.signInWithEmail(QStringLiteral("a@b.c"), QStringLiteral("wrong"))));
    EXPECT_TRUE(runTask(auth.signInWithEmail(QStringLiteral("a@b.c"), password)));
    EXPECT_TRUE(runTask(auth.signInWithGoogle())) << auth.errorMessage().value_or(QString()).toStdString();
    EXPECT_FALSE(runTask(auth.signInWithApple())) << "the claims name another project";
    {
        // The data directory lies beneath auth_session.json, a regular file, so it cannot be
        // created and saving fails. Sign-in must succeed all the same, and the failure must leave
        // its line in the log.
        DesktopAuthService unsaved(AgentPaths{sessionPath.toStdString() + "/under-a-file"}, network, runner,
                                   options);
        EXPECT_TRUE(runTask(unsaved.signInWithEmail(QStringLiteral("a@b.c"), password)));
    }

    const QString verifier = google.lastVerifier;
    // An empty string is contained in any text, so an empty verifier would fail the search below
    // for the wrong reason.
    ASSERT_FALSE(verifier.isEmpty());
    const QString all = log.all();
    // These three lines prove that the capture works and that the failing paths ran. Without them
    // the search could pass on an empty log.
    EXPECT_TRUE(all.contains(QLatin1String("[DesktopAuth] Failed to restore session: ")))
        << all.toStdString();
    EXPECT_TRUE(all.contains(QLatin1String("[DesktopAuth] Failed to refresh token: "))) << all.toStdString();
    EXPECT_TRUE(all.contains(QLatin1String("[DesktopAuth] Failed to save session: "))) << all.toStdString();
    for (const QString& secret :
         {apiKey, webKey, clientSecret, password, sessionId, sessionRefresh, storedRefresh, corruptToken,
          pageToken, appleIdToken, google.idToken, google.lastCode, verifier}) {
        EXPECT_FALSE(all.contains(secret)) << secret.toStdString() << " in:\n" << all.toStdString();
    }
}

} // namespace
} // namespace vesko
