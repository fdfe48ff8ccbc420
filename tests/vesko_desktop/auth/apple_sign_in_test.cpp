/*
 * Checks Apple sign-in from the one-time page on a loopback server to the finished session. The
 * callback tests send handwritten HTTP and look at the status codes and at the shared
 * AppleCallback state, which keeps the first accepted result. The service tests take the whole
 * path: a fake command runner catches the page address, the test posts the page's answer to that
 * address plus /complete, and a fake server exchanges the token for claims that the service
 * checks. A sign-in is started first and awaited last, because the callback has to arrive while it
 * runs.
 */
#include "tests/support/fake_http_server.h"
#include "tests/support/fake_platform.h"
#include "tests/support/manual_clock.h"
#include "tests/support/run_task.h"
#include "tests/support/sign_in_peers.h"
#include "tests/support/temp_dir.h"
#include "vesko_desktop/auth/apple_sign_in.h"
#include "vesko_desktop/auth/auth_service.h"

#include <QNetworkAccessManager>
#include <QTcpServer>
#include <QTcpSocket>
#include <gtest/gtest.h>

namespace vesko {
namespace {

using testing::FakeHttpServer;
using testing::HttpAnswer;
using testing::HttpRequest;
using testing::jsonAnswer;
using testing::runTask;
using testing::sendRaw;

ApplePageSettings pageSettings() {
    return ApplePageSettings{Json{{"apiKey", "web-api-key"},
                                  {"authDomain", "vesko-id.example.com"},
                                  {"projectId", "vesko-id"},
                                  {"appId", "1:2:web:ab"}},
                             QStringLiteral("https://sdk.example.com"),
                             QStringLiteral("https://toolkit.example.com"),
                             QStringLiteral("https://token.example.com/base")};
}

// One request to the Apple sign-in server, written by hand like a browser or a hostile local program.
QByteArray request(const QByteArray& method, const QByteArray& path, const QByteArray& host,
                   std::vector<QByteArray> headers = {}, const QByteArray& body = {}) {
    // Host is the one header added here. A body goes out without a Content-Length unless the
    // caller lists one, which lets a test leave the length out.
    QByteArray text = method + ' ' + path + " HTTP/1.1\r\nHost: " + host + "\r\n";
    for (const QByteArray& header : headers) {
        text += header + "\r\n";
    }
    return text + "\r\n" + body;
}

class AppleCallbackTest : public ::testing::Test {
protected:
    AppleCallbackTest()
        : server([this](LoopbackExchange& exchange) { return handleAppleRequest(state, exchange); }) {
        // The server listens before the state exists, because the state needs the port that
        // listen() obtains. The handler reads `state` at each request, and the tests send none
        // until this constructor has filled it.
        EXPECT_TRUE(server.listen());
        state = std::make_shared<AppleCallback>(server.port(), id, pageSettings(),
                                                std::chrono::milliseconds(300));
        host = "localhost:" + QByteArray::number(server.port());
    }

    QByteArray callback(const QByteArray& body, std::vector<QByteArray> headers = {}) {
        // These headers pass the checks on origin, type and length, so a test can vary the body
        // alone. The charset after the type must not stop a callback from being accepted.
        std::vector<QByteArray> all{"Origin: http://" + host, "Content-Type: application/json; charset=utf-8",
                                    "Content-Length: " + QByteArray::number(body.size())};
        all.insert(all.end(), headers.begin(), headers.end());
        return request("POST", state->callbackPath, host, all, body);
    }

    const QString id = makeOneTimeId();
    // Declared before the server, so it is still there while the server and its handler are
    // destroyed.
    std::shared_ptr<AppleCallback> state;
    LoopbackHttpServer server;
    QByteArray host;
};

TEST(AppleOneTimeIdTest, Is44CharactersWithItsPadding) {
    const QString id = makeOneTimeId();
    // 32 bytes make 44 base64 characters: ten groups of three bytes give 40, and the last two
    // bytes give three more and one '='.
    EXPECT_EQ(id.size(), 44);
    EXPECT_TRUE(id.endsWith(QLatin1Char('=')));
    // The base64url alphabet has no + or /, so the id can stand in a path as it is.
    EXPECT_FALSE(id.contains(QLatin1Char('+')) || id.contains(QLatin1Char('/')));
    EXPECT_NE(id, makeOneTimeId());
}

TEST_F(AppleCallbackTest, ServesThePageOnlyAtItsSecretPathAndHost) {
    const QByteArray page = state->pagePath;
    EXPECT_TRUE(page.endsWith('='));
    // None of the refused requests uses up the page: a wrong path or method gets 404, a wrong or
    // absent Host 403, and the right request still gets its 200 afterwards.
    EXPECT_EQ(sendRaw(server.port(), request("GET", "/apple", host)).status, 404);
    EXPECT_EQ(sendRaw(server.port(), request("GET", "/apple/" + makeOneTimeId().toLatin1(), host)).status,
              404);
    EXPECT_EQ(sendRaw(server.port(), request("POST", page, host)).status, 404);
    EXPECT_EQ(
        sendRaw(server.port(), request("GET", page, "127.0.0.1:" + QByteArray::number(server.port()))).status,
        403);
    EXPECT_EQ(sendRaw(server.port(), "GET " + page + " HTTP/1.1\r\n\r\n").status, 403) << "no host header";

    const auto reply = sendRaw(server.port(), request("GET", page, host));
    ASSERT_EQ(reply.status, 200);
    EXPECT_EQ(sendRaw(server.port(), request("GET", page, host)).status, 404) << "served once";
    // The id given to the state is also the nonce in the policy and in the page's tags.
    const QByteArray nonce = id.toLatin1();
    for (const QByteArray& header :
         {QByteArray("cache-control: no-store"), QByteArray("Referrer-Policy: no-referrer"),
          QByteArray("X-Content-Type-Options: nosniff"), QByteArray("Content-Type: text/html; charset=utf-8"),
          "Content-Security-Policy: default-src 'none'; script-src 'nonce-" + nonce +
              "' https://sdk.example.com https://apis.google.com; style-src 'nonce-" + nonce +
              "'; connect-src 'self' https://toolkit.example.com https://token.example.com "
              "https://vesko-id.example.com; frame-src https://vesko-id.example.com; base-uri 'none'; "
              "frame-ancestors 'none'"}) {
        // Matching the line end as well means that the policy has to stop where the expected text
        // stops; one more source or directive there would fail.
        EXPECT_TRUE(reply.bytes.contains(header + "\r\n")) << header.toStdString();
    }
    EXPECT_EQ(reply.bytes.count("nonce=\"" + nonce + "\""), 2) << "the one style and the one script";
    EXPECT_TRUE(reply.bytes.contains("<title>Sign in to Vesko</title>"));
    EXPECT_TRUE(reply.bytes.contains("\"" + state->callbackPath + "\""));
    EXPECT_TRUE(reply.bytes.contains("https://sdk.example.com/firebasejs/13.4.0"));
    EXPECT_TRUE(reply.bytes.contains(R"("authDomain":"vesko-id.example.com")"));
}

TEST_F(AppleCallbackTest, RefusesCallbacksThatAreNotAcceptedAndKeepsWaiting) {
    struct Case {
        const char* name;
        QByteArray request;
        int status;
    };
    // 26 bytes long: the length written out in some headers below and, as 1a in hexadecimal, in
    // the chunked case.
    const QByteArray good = R"({"refreshToken":"token-1"})";
    const QByteArray path = state->callbackPath;
    // 403 refuses a request for its origin, type, length or size, 400 a body that was read but
    // holds neither one valid token nor one auth/ error, and 404 a wrong method. The last case
    // declares the full length but sends three bytes fewer, so the server waits for the rest until
    // it answers 408.
    const Case cases[] = {
        {"another origin",
         request("POST", path, host,
                 {"Origin: http://evil.example", "Content-Type: application/json",
                  "Content-Length: " + QByteArray::number(good.size())},
                 good),
         403},
        {"no origin",
         request("POST", path, host, {"Content-Type: application/json", "Content-Length: 26"}, good), 403},
        {"plain text",
         request("POST", path, host,
                 {"Origin: http://" + host, "Content-Type: text/plain", "Content-Length: 26"}, good),
         403},
        {"no declared length",
         request("POST", path, host,
                 {"Origin: http://" + host, "Content-Type: application/json", "Transfer-Encoding: chunked"},
                 "1a\r\n" + good + "\r\n0\r\n\r\n"),
         403},
        {"empty body", callback({}), 403},
        {"16385 bytes", callback(QByteArray(16385, ' ')), 403},
        {"GET of the callback", request("GET", path, host), 404},
        {"empty token", callback(R"({"refreshToken":"","error":null})"), 400},
        {"error without the auth/ prefix", callback(R"({"error":"popup-closed"})"), 400},
        {"token and error together", callback(R"({"refreshToken":"t","error":"auth/x"})"), 400},
        {"token of another type", callback(R"({"refreshToken":5})"), 400},
        {"not an object", callback(R"(["auth/x"])"), 400},
        {"not JSON", callback("{refreshToken"), 400},
        {"malformed UTF-8", callback("{\"refreshToken\":\"\xff\xfe\"}"), 400},
        {"body too slow", callback(good).chopped(3), 408},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sendRaw(server.port(), c.request).status, c.status) << c.name;
    }
    // No refusal may settle the result, otherwise a stray local request could end the user's
    // sign-in.
    EXPECT_FALSE(state->done);
    EXPECT_FALSE(state->result.isCompleted());

    // The largest body allowed is read, and the first accepted callback is final.
    QByteArray largest = R"({"refreshToken":"token-1","padding":")";
    // The text so far has 37 bytes and the ending two, so 16384 - 37 - 2 = 16345 letters fill the
    // body up to the limit, one byte below the size refused above.
    largest += QByteArray(16384 - largest.size() - 2, 'x') + "\"}";
    ASSERT_EQ(largest.size(), 16384);
    EXPECT_EQ(sendRaw(server.port(), callback(largest)).status, 200);
    EXPECT_TRUE(state->done);
    // Once `done` is set, a new callback gets 403 even with a valid body, and the first token
    // stays.
    EXPECT_EQ(sendRaw(server.port(), callback(R"({"refreshToken":"token-2"})")).status, 403);
    // The result is already there, so the second on the real clock only bounds a failing run.
    auto result = runTask(state->result.wait(std::chrono::seconds(1), systemClock()));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->refreshToken, QStringLiteral("token-1"));
}

TEST_F(AppleCallbackTest, ASecondCallbackBeingReadWhenTheFirstIsAcceptedGets409) {
    const QByteArray body = R"({"error":"auth/popup-closed-by-user"})";
    QTcpSocket first;
    QTcpSocket second;
    QByteArray firstAnswer;
    QByteArray secondAnswer;
    QObject::connect(&first, &QIODevice::readyRead, [&] { firstAnswer += first.readAll(); });
    QObject::connect(&second, &QIODevice::readyRead, [&] { secondAnswer += second.readAll(); });
    for (QTcpSocket* socket : {&first, &second}) {
        socket->connectToHost(QHostAddress(QHostAddress::LocalHost), server.port());
        // All but the last body byte goes out, so both requests are held in the body read while
        // `done` is still unset. The socket buffers this write until the connection is made.
        socket->write(callback(body).chopped(1));
    }
    ASSERT_TRUE(testing::processEventsUntil([&] { return server.openConnections() == 2; }));
    // The condition is never true, so this runs the event loop for 50 ms and gives the server time
    // to read both requests up to the missing byte.
    testing::processEventsUntil([] { return false; }, 50);
    first.write(body.right(1));
    ASSERT_TRUE(testing::processEventsUntil([&] { return firstAnswer.startsWith("HTTP/1.1 200"); }));
    // This request got past the first checks before the other was accepted, so it is refused after
    // its body is complete, with 409 in place of the 403 that a new request would get.
    second.write(body.right(1));
    ASSERT_TRUE(testing::processEventsUntil([&] { return secondAnswer.startsWith("HTTP/1.1 409"); }));
    EXPECT_EQ(runTask(state->result.wait(std::chrono::seconds(1), systemClock()))->error,
              QStringLiteral("auth/popup-closed-by-user"));
}

// An opener that returns only when the browser it started quits, as xdg-open may.
class LingeringOpener final : public CommandRunner {
public:
    QUrl opened;
    OneShot browserQuits;

    QCoro::Task<CommandResult> run(QString, QStringList arguments) override {
        // Noted before the wait, so the test can reach the page while the opener is still running.
        opened = QUrl(arguments.value(0));
        co_await browserQuits;
        co_return CommandResult{};
    }
    void startDetached(const QString&, const QStringList&) override {}
    std::optional<QString> findProgram(const QString&) const override { return std::nullopt; }
};

TEST(AppleOpenerTest, AnOpenerThatStaysDoesNotHoldUpTheCallback) {
    LingeringOpener opener;
    testing::ManualClock clock;
    auto running =
        requestAppleRefreshToken(AppleSignInSetup{opener, clock, false, pageSettings(), SignInTimeLimits{}});
    // The sign-in runs up to its first wait before the call returns, so the opener already has the
    // address here.
    ASSERT_TRUE(opener.opened.isValid());
    const QByteArray host = "localhost:" + QByteArray::number(opener.opened.port());
    const QByteArray body = R"({"refreshToken":"page-token"})";
    // Posts straight to the callback, which is the page path followed by /complete; the page need
    // not have been fetched first.
    sendRaw(static_cast<quint16>(opener.opened.port()),
            request("POST", opener.opened.path().toLatin1() + "/complete", host,
                    {"Origin: http://" + host, "Content-Type: application/json",
                     "Content-Length: " + QByteArray::number(body.size())},
                    body));
    // The task has to finish while run() is still waiting for the browser to quit.
    EXPECT_EQ(runTask(std::move(running)), QStringLiteral("page-token"));
    // Releases the waiting run() while `opener`, which owns what it waits on, still exists.
    opener.browserQuits.fire();
}

// The token service's ID token for a set of claims; the signature is not checked by the app.
QString idToken(const Json& claims) {
    // The parts of a JWT are base64url without padding, joined by dots; the claims are the middle
    // part.
    const auto part = [](const std::string& text) {
        return QByteArray::fromStdString(text).toBase64(QByteArray::Base64UrlEncoding |
                                                        QByteArray::OmitTrailingEquals);
    };
    return QString::fromLatin1(part(R"({"alg":"RS256"})") + '.' + part(claims.dump()) + ".c2ln");
}

Json appleClaims() {
    // These claims pass the checks: aud equals the configured project id, sub equals the user_id
    // in the token answer, and exp lies 3600 seconds after the fixture clock's start at
    // 1'800'000'000 seconds.
    return {{"aud", "vesko-id"}, {"sub", "apple-uid"},   {"email", "ann@privaterelay.example"},
            {"name", "Ann"},     {"exp", 1'800'003'600}, {"firebase", {{"sign_in_provider", "apple.com"}}}};
}

class AppleSignInTest : public ::testing::Test {
protected:
    AppleSignInTest() {
        // `claims` and `tokenAnswer` are read when a request arrives, so a test can change them
        // after the fixture is built. A path other than /v1/token gets 404, so an exchange sent to
        // the wrong address fails the sign-in.
        tokens.answer = [this](const HttpRequest& request) {
            if (request.path() != "/v1/token") {
                return HttpAnswer{404, {}};
            }
            return tokenAnswer ? tokenAnswer(request)
                               : jsonAnswer(200, {{"id_token", idToken(claims).toStdString()},
                                                  {"user_id", "apple-uid"},
                                                  {"refresh_token", "session-refresh"}});
        };
        // Takes the browser's place: it keeps the address it was asked to open and ends at once
        // with the chosen exit code.
        runner.onRun = [this](const testing::FakeCommandRunner::Command& command) {
            pageUrl = QUrl(command.arguments.value(0));
            return CommandResult{exitCode, {}};
        };
    }

    // Each call replaces the previous service, so a reference from an earlier call must not be
    // used again. Set `tokenBase` before the call, since the token address is taken from it here.
    DesktopAuthService& service() {
        AuthServiceOptions options;
        options.endpoints.webAppConfig = QString::fromStdString(pageSettings().webAppConfig.dump());
        options.endpoints.identityProjectId = QStringLiteral("vesko-id");
        options.endpoints.secureTokenUrl = tokenBase.isEmpty() ? testing::baseUrl(tokens) : tokenBase;
        options.endpoints.identitySdkUrl = QStringLiteral("https://sdk.example.com");
        options.clock = &clock;
        // Short enough to keep the timeout tests quick; the trickling and the silent token server
        // below both run into it.
        options.limits.tokenReply = std::chrono::milliseconds(300);
        options.macOS = true;
        m_service = std::make_unique<DesktopAuthService>(dir.paths(), network, runner, options);
        return *m_service;
    }

    // Runs a sign-in whose page posts `body` back, as the page script does.
    bool signInWithPagePosting(DesktopAuthService& auth, const QByteArray& body) {
        // The call runs until it waits for the page, so on return the service is loading and the
        // runner has already noted `pageUrl`.
        auto running = auth.signInWithApple();
        EXPECT_TRUE(auth.isLoading());
        if (pageUrl.isValid()) {
            const QByteArray host = "localhost:" + QByteArray::number(pageUrl.port());
            const auto reply = sendRaw(static_cast<quint16>(pageUrl.port()),
                                       request("POST", pageUrl.path().toLatin1() + "/complete", host,
                                               {"Origin: http://" + host, "Content-Type: application/json",
                                                "Content-Length: " + QByteArray::number(body.size())},
                                               body));
            // 200 means that the callback was accepted. A page error is accepted too; the sign-in
            // fails afterwards.
            EXPECT_EQ(reply.status, 200);
        }
        return runTask(std::move(running));
    }

    testing::TempDataDir dir;
    testing::ManualClock clock{QDateTime::fromMSecsSinceEpoch(1'800'000'000'000)};
    FakeHttpServer tokens;
    QString tokenBase;
    std::function<HttpAnswer(const HttpRequest&)> tokenAnswer;
    Json claims = appleClaims();
    QUrl pageUrl;
    int exitCode = 0;
    QNetworkAccessManager network;
    testing::FakeCommandRunner runner;
    // Declared last, so the service is destroyed before the network, runner and clock it works
    // with.
    std::unique_ptr<DesktopAuthService> m_service;
};

TEST_F(AppleSignInTest, ExchangesThePageTokenAndChecksItsClaims) {
    DesktopAuthService& auth = service();
    // The token needs escaping in the form body: an unescaped & would end the field after
    // "page+token".
    ASSERT_TRUE(signInWithPagePosting(auth, R"({"refreshToken":"page+token&1"})"));
    EXPECT_EQ(runner.commandLines().value(0).section(QLatin1Char(' '), 0, 0), QStringLiteral("open"));
    EXPECT_EQ(pageUrl.host(), QStringLiteral("localhost"));
    ASSERT_EQ(tokens.requests().size(), 1u);
    EXPECT_EQ(tokens.requests()[0].query().queryItemValue(QStringLiteral("key")),
              QStringLiteral("web-api-key"));
    EXPECT_EQ(tokens.requests()[0].form().queryItemValue(QStringLiteral("refresh_token"), QUrl::FullyDecoded),
              QStringLiteral("page+token&1"));
    ASSERT_TRUE(auth.isSignedIn());
    EXPECT_EQ(auth.sessionUser()->uid, QStringLiteral("apple-uid"));
    EXPECT_EQ(auth.sessionUser()->email, QStringLiteral("ann@privaterelay.example"));
    EXPECT_EQ(auth.sessionUser()->displayName, QStringLiteral("Ann"));
    EXPECT_EQ(auth.sessionUser()->refreshToken, QStringLiteral("session-refresh"));
    EXPECT_EQ(auth.sessionUser()->expiresAt.toSecsSinceEpoch(), 1'800'003'600);
    EXPECT_EQ(auth.errorMessage(), std::nullopt);

    // The server is gone once the call returns.
    QTcpServer again;
    EXPECT_TRUE(again.listen(QHostAddress(QHostAddress::LocalHost), static_cast<quint16>(pageUrl.port())));
}

TEST_F(AppleSignInTest, TokensThatFailTheChecksAreRefused) {
    const QString didNotFinish = QStringLiteral("Apple sign-in did not finish. Please try again.");
    // Each entry spoils an otherwise valid exchange in one respect. "Another subject" leaves
    // user_id at apple-uid, so the two no longer match, and "expiry as text" keeps the right
    // digits in the wrong type.
    const std::pair<const char*, std::function<void()>> cases[] = {
        {"another project", [this] { claims["aud"] = "other-project"; }},
        {"another provider", [this] { claims["firebase"]["sign_in_provider"] = "google.com"; }},
        {"another subject", [this] { claims["sub"] = "someone-else"; }},
        {"no provider claim", [this] { claims.erase("firebase"); }},
        {"expiry as text", [this] { claims["exp"] = "1800003600"; }},
        {"exchange refused",
         [this] {
             tokenAnswer = [](const HttpRequest&) {
                 return jsonAnswer(400, {{"error", {{"message", "INVALID_REFRESH_TOKEN"}}}});
             };
         }},
        {"token without a payload",
         [this] {
             tokenAnswer = [](const HttpRequest&) {
                 return jsonAnswer(
                     200, {{"id_token", "just-one-part"}, {"user_id", "apple-uid"}, {"refresh_token", "r"}});
             };
         }},
        {"payload not base64url",
         [this] {
             // There are three parts, so the split works and the decoding has to fail: % is
             // outside the base64url alphabet.
             tokenAnswer = [](const HttpRequest&) {
                 return jsonAnswer(
                     200, {{"id_token", "a.%%%.c"}, {"user_id", "apple-uid"}, {"refresh_token", "r"}});
             };
         }},
        {"empty user id",
         [this] {
             // Both ids are empty and therefore equal, so comparing them is not enough to refuse
             // this token.
             claims["sub"] = "";
             tokenAnswer = [this](const HttpRequest&) {
                 return jsonAnswer(
                     200,
                     {{"id_token", idToken(claims).toStdString()}, {"user_id", ""}, {"refresh_token", "r"}});
             };
         }},
    };
    for (const auto& [name, arrange] : cases) {
        SCOPED_TRACE(name);
        // Undoes the changes of the previous entry, since the claims and the answer belong to the
        // fixture and would carry over.
        claims = appleClaims();
        tokenAnswer = nullptr;
        arrange();
        DesktopAuthService& auth = service();
        EXPECT_FALSE(signInWithPagePosting(auth, R"({"refreshToken":"page-token"})"));
        EXPECT_EQ(auth.errorMessage(), didNotFinish);
        EXPECT_FALSE(auth.sessionUser());
        EXPECT_FALSE(auth.isLoading());
    }
}

TEST_F(AppleSignInTest, PageErrorsAndTimeLimitsGiveTheirMessages) {
    // nullopt means that the sign-in fails without a message, as when the user closes the popup.
    // The last entry gets the same general message as a refused token.
    const std::pair<const char*, std::optional<QString>> pageErrors[] = {
        {"auth/popup-closed-by-user", std::nullopt},
        {"auth/cancelled-popup-request", std::nullopt},
        {"auth/popup-blocked", QStringLiteral("Allow pop-ups in your browser and try Apple sign-in again.")},
        {"auth/account-exists-with-different-credential",
         QStringLiteral(
             "This email already uses another sign-in method. Sign in to Vesko with that method.")},
        {"auth/network-request-failed", QStringLiteral("Apple sign-in did not finish. Please try again.")},
    };
    for (const auto& [code, message] : pageErrors) {
        DesktopAuthService& auth = service();
        EXPECT_FALSE(signInWithPagePosting(auth, "{\"error\":\"" + QByteArray(code) + "\"}"));
        EXPECT_EQ(auth.errorMessage(), message) << code;
        EXPECT_FALSE(auth.isLoading());
    }
    // A page error ends the sign-in before the exchange, so the token server has seen no request
    // so far.
    EXPECT_TRUE(tokens.requests().empty());

    // The opener now fails at once, which has to end the sign-in without a wait for the page.
    exitCode = 1;
    DesktopAuthService& noBrowser = service();
    EXPECT_FALSE(runTask(noBrowser.signInWithApple()));
    EXPECT_EQ(noBrowser.errorMessage(), QStringLiteral("Vesko could not open your browser."));

    exitCode = 0;
    DesktopAuthService& nobodyCame = service();
    auto waiting = nobodyCame.signInWithApple();
    // The sign-in is already waiting when 180 seconds pass on the manual clock, so the time limit
    // is reached without a real delay.
    clock.advance(std::chrono::seconds(180));
    EXPECT_FALSE(runTask(std::move(waiting)));
    EXPECT_EQ(nobodyCame.errorMessage(), QStringLiteral("Apple sign-in timed out. Please try again."));

    // A token service that answers at once and then sends its body a byte at a time.
    tokenAnswer = [this](const HttpRequest&) {
        HttpAnswer answer = jsonAnswer(200, {{"id_token", idToken(claims).toStdString()},
                                             {"user_id", "apple-uid"},
                                             {"refresh_token", "session-refresh"}});
        // At one byte per 100 ms about three bytes arrive within the 300 ms limit. The answer
        // starts in time, so the limit has to cover the whole body and not just the first bytes.
        answer.trickle = std::chrono::milliseconds(100);
        return answer;
    };
    DesktopAuthService& trickling = service();
    EXPECT_FALSE(signInWithPagePosting(trickling, R"({"refreshToken":"page-token"})"));
    EXPECT_EQ(trickling.errorMessage(), QStringLiteral("Apple sign-in timed out. Please try again."));
    tokenAnswer = nullptr;

    // A token service that takes the connection and never answers.
    QTcpServer silent;
    // The system completes connections to a listening socket by itself, so the service can connect
    // and send its request but gets no answer.
    ASSERT_TRUE(silent.listen(QHostAddress(QHostAddress::LocalHost), 0));
    // Set before service(), which prefers a non-empty `tokenBase` to the fake server's address.
    tokenBase = QStringLiteral("http://127.0.0.1:%1").arg(silent.serverPort());
    DesktopAuthService& slowExchange = service();
    EXPECT_FALSE(signInWithPagePosting(slowExchange, R"({"refreshToken":"page-token"})"));
    EXPECT_EQ(slowExchange.errorMessage(), QStringLiteral("Apple sign-in timed out. Please try again."));
}

TEST_F(AppleSignInTest, ASecondCallWhileOneRunsChangesNothing) {
    DesktopAuthService& auth = service();
    auto first = auth.signInWithApple();
    ASSERT_TRUE(auth.isLoading());
    const QUrl firstPage = pageUrl;
    // The second call returns false while the first still waits; it must neither clear the loading
    // state nor open another page.
    EXPECT_FALSE(runTask(auth.signInWithApple()));
    EXPECT_TRUE(auth.isLoading());
    EXPECT_EQ(runner.commands.size(), 1u);
    EXPECT_EQ(pageUrl, firstPage);
    // The running one still completes from its own page.
    const QByteArray host = "localhost:" + QByteArray::number(pageUrl.port());
    const QByteArray body = R"({"refreshToken":"page-token"})";
    sendRaw(static_cast<quint16>(pageUrl.port()),
            request("POST", pageUrl.path().toLatin1() + "/complete", host,
                    {"Origin: http://" + host, "Content-Type: application/json",
                     "Content-Length: " + QByteArray::number(body.size())},
                    body));
    EXPECT_TRUE(runTask(std::move(first)));
}

TEST_F(AppleSignInTest, MissingWebAppSettingsFailWithoutOpeningAnything) {
    AuthServiceOptions options;
    options.endpoints.secureTokenUrl = testing::baseUrl(tokens);
    options.endpoints.identityProjectId = QStringLiteral("vesko-id");
    // No text, text that is not JSON, and JSON with an empty apiKey: each has to be caught before
    // the opener runs, which the empty command list at the end confirms.
    for (const QString& config :
         {QString(), QStringLiteral("not json"), QStringLiteral(R"({"apiKey":""})")}) {
        options.endpoints.webAppConfig = config;
        DesktopAuthService auth(dir.paths(), network, runner, options);
        EXPECT_FALSE(runTask(auth.signInWithApple()));
        EXPECT_EQ(auth.errorMessage(), DesktopAuthService::notConfiguredMessage());
    }
    EXPECT_TRUE(runner.commands.empty());
}

} // namespace
} // namespace vesko
