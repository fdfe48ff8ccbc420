#include "tests/support/fake_http_server.h"
#include "tests/support/fake_platform.h"
#include "tests/support/log_capture.h"
#include "tests/support/manual_clock.h"
#include "tests/support/run_task.h"
#include "tests/support/sign_in_peers.h"
#include "tests/support/temp_dir.h"
#include "vesko_desktop/auth/auth_service.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace vesko {
namespace {

using testing::FakeHttpServer;
using testing::HttpAnswer;
using testing::HttpRequest;
using testing::jsonAnswer;
using testing::runTask;

const QDateTime now = QDateTime::fromMSecsSinceEpoch(1'800'000'000'000);

class AuthServiceTest : public ::testing::Test {
protected:
    IdentityEndpoints endpoints() const {
        IdentityEndpoints endpoints;
        endpoints.identityApiKey = QStringLiteral("test-api-key");
        endpoints.identityToolkitUrl = testing::baseUrl(identity) + QStringLiteral("/toolkit");
        endpoints.secureTokenUrl = testing::baseUrl(identity) + QStringLiteral("/secure/");
        return endpoints;
    }

    DesktopAuthService& service(std::optional<IdentityEndpoints> custom = std::nullopt,
                                std::optional<testing::TempDataDir*> where = std::nullopt) {
        AuthServiceOptions options;
        options.endpoints = custom.value_or(endpoints());
        options.clock = &clock;
        options.limits.tokenReply = exchangeLimit;
        options.limits.signInReply = exchangeLimit;
        AgentPaths paths = where ? (*where)->paths() : dir.paths();
        m_service = std::make_unique<DesktopAuthService>(paths, network, runner, options);
        return *m_service;
    }

    void writeSession(const QByteArray& text) {
        QFile file(dir.filePath(QStringLiteral("auth_session.json")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    QByteArray sessionText() const {
        QFile file(dir.filePath(QStringLiteral("auth_session.json")));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    std::vector<HttpRequest> requestsTo(const QByteArray& path) const {
        std::vector<HttpRequest> found;
        const auto& all = identity.requests();
        for (auto request = all.begin() + static_cast<std::ptrdiff_t>(m_seen); request != all.end();
             ++request) {
            if (request->path() == path) {
                found.push_back(*request);
            }
        }
        return found;
    }

    // A token service that hands out "id-2" and "refresh-2" for an hour.
    void
    answerRefresh(Json body = {{"id_token", "id-2"}, {"refresh_token", "refresh-2"}, {"expires_in", "3600"}},
                  int status = 200) {
        identity.answer = [body, status](const HttpRequest&) { return jsonAnswer(status, body); };
    }

    // Later lookups see only the requests sent from now on.
    void forgetRequests() { m_seen = identity.requests().size(); }

    static constexpr std::chrono::milliseconds exchangeLimit{500};

    testing::TempDataDir dir;
    testing::ManualClock clock{now};
    FakeHttpServer identity;
    std::size_t m_seen = 0;
    QNetworkAccessManager network;
    testing::FakeCommandRunner runner;
    std::unique_ptr<DesktopAuthService> m_service;
};

QByteArray session(qint64 expiresAt, const char* uid = "user-1") {
    return QByteArray::fromStdString(Json{
        {"uid", uid},
        {"email", "ann@example.com"},
        {"displayName", nullptr},
        {"idToken", "id-1"},
        {"refreshToken", "refresh-1"},
        {"expiresAt", expiresAt}}.dump());
}

TEST_F(AuthServiceTest, RestoreFollowsTheFileAndTheFreshnessRule) {
    struct Case {
        const char* name;
        QByteArray file;
        bool signedIn;
        int refreshRequests;
        bool restoreLogged;
    };
    const qint64 in = now.toMSecsSinceEpoch();
    const Case cases[] = {
        {"fresh token: no request", session(in + 301'000), true, 0, false},
        {"expires within five minutes", session(in + 299'000), true, 1, false},
        {"already expired", session(in - 1), true, 1, false},
        {"empty uid restores but is not signed in", session(in + 600'000, ""), false, 0, false},
        {"only a uid: tokens empty, refresh skipped", R"({"uid":"u","extra":[1]})", true, 0, false},
        {"expiresAt as text", R"({"uid":"u","expiresAt":"1800000000000"})", false, 0, true},
        {"email as a number", R"({"uid":"u","email":5})", false, 0, true},
        {"not JSON", "{\"uid\":", false, 0, true},
        {"not an object", "[]", false, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        forgetRequests();
        answerRefresh();
        writeSession(c.file);
        testing::LogCapture log;
        DesktopAuthService& auth = service();
        QSignalSpy changed(&auth, &DesktopAuthService::changed);
        runTask(auth.init());
        EXPECT_TRUE(auth.isInitialized());
        EXPECT_EQ(changed.count(), 1);
        EXPECT_EQ(auth.isSignedIn(), c.signedIn);
        EXPECT_EQ(static_cast<int>(requestsTo("/secure/v1/token").size()), c.refreshRequests);
        EXPECT_EQ(log.all().contains(QLatin1String("[DesktopAuth] Failed to restore session: ")),
                  c.restoreLogged)
            << log.all().toStdString();
        if (c.restoreLogged) {
            EXPECT_FALSE(auth.sessionUser());
            EXPECT_EQ(sessionText(), c.file) << "a bad file stays until the next save";
        }
    }
}

TEST_F(AuthServiceTest, OnlyUidRestoresEmptyFieldsAtTheEpoch) {
    writeSession(R"({"uid":"u"})");
    DesktopAuthService& auth = service();
    runTask(auth.init());
    ASSERT_TRUE(auth.sessionUser());
    EXPECT_EQ(auth.sessionUser()->email, QString());
    EXPECT_EQ(auth.sessionUser()->displayName, std::nullopt);
    EXPECT_EQ(auth.sessionUser()->expiresAt.toMSecsSinceEpoch(), 0);
}

TEST_F(AuthServiceTest, StaleTokenIsRefreshedAndTheFileRewritten) {
    writeSession(session(now.toMSecsSinceEpoch() + 10'000));
    answerRefresh({{"id_token", "id-2"}, {"refresh_token", "refresh+2&x"}, {"expires_in", "1800"}});
    DesktopAuthService& auth = service();
    runTask(auth.init());

    const auto sent = requestsTo("/secure/v1/token");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].query().queryItemValue(QStringLiteral("key")), QStringLiteral("test-api-key"));
    EXPECT_EQ(sent[0].headers.value("content-type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(sent[0].form().queryItemValue(QStringLiteral("grant_type")), QStringLiteral("refresh_token"));
    EXPECT_EQ(sent[0].form().queryItemValue(QStringLiteral("refresh_token")), QStringLiteral("refresh-1"));

    const Json stored = Json::parse(sessionText().toStdString());
    EXPECT_EQ(stored["idToken"], "id-2");
    EXPECT_EQ(stored["refreshToken"], "refresh+2&x");
    EXPECT_EQ(stored["expiresAt"], now.toMSecsSinceEpoch() + 1'800'000);

    // "+" and "&" in the stored token survive the form encoding of the next refresh.
    forgetRequests();
    writeSession(sessionText().replace(QByteArray::number(now.toMSecsSinceEpoch() + 1'800'000), "0"));
    runTask(service().init());
    ASSERT_EQ(requestsTo("/secure/v1/token").size(), 1u);
    EXPECT_EQ(requestsTo("/secure/v1/token")[0].form().queryItemValue(QStringLiteral("refresh_token"),
                                                                      QUrl::FullyDecoded),
              QStringLiteral("refresh+2&x"));
}

TEST_F(AuthServiceTest, RefreshRepliesThatDoNotRefresh) {
    struct Case {
        const char* name;
        int status;
        QByteArray body;
        QString idToken;
        qint64 expiresAt;
        bool logged;
    };
    const qint64 stale = now.toMSecsSinceEpoch() + 1000;
    const Case cases[] = {
        {"no expires_in: one hour", 200, R"({"id_token":"id-2","refresh_token":"r-2"})", "id-2",
         now.toMSecsSinceEpoch() + 3'600'000, false},
        {"expires_in not a number: one hour", 200,
         R"({"id_token":"id-2","refresh_token":"r-2","expires_in":"soon"})", "id-2",
         now.toMSecsSinceEpoch() + 3'600'000, false},
        {"no id_token", 200, R"({"refresh_token":"r-2"})", "id-1", stale, true},
        {"not JSON", 200, "<html>proxy</html>", "id-1", stale, true},
        {"refused", 400, R"({"error":{"message":"TOKEN_EXPIRED"}})", "id-1", stale, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeSession(session(stale));
        identity.answer = [&c](const HttpRequest&) { return HttpAnswer{c.status, c.body}; };
        testing::LogCapture log;
        DesktopAuthService& auth = service();
        runTask(auth.init());
        ASSERT_TRUE(auth.isSignedIn());
        EXPECT_EQ(auth.sessionUser()->idToken, c.idToken);
        EXPECT_EQ(auth.sessionUser()->expiresAt.toMSecsSinceEpoch(), c.expiresAt);
        EXPECT_EQ(log.all().contains(QLatin1String("[DesktopAuth] Failed to refresh token: ")), c.logged)
            << log.all().toStdString();
    }
}

// A server that sends its body a byte at a time past the limit, one whose body never ends, and a port
// where nobody listens.
struct SlowServerCase {
    const char* name;
    std::function<void(FakeHttpServer&, HttpAnswer)> arrange;
    const char* reason; // in the refresh's log line
};

std::vector<SlowServerCase> slowServers() {
    return {
        {"trickling",
         [](FakeHttpServer& server, HttpAnswer answer) {
             answer.trickle = std::chrono::milliseconds(100);
             server.answer = [answer](const HttpRequest&) { return answer; };
         },
         "no reply within 500 ms"},
        {"endless",
         [](FakeHttpServer& server, HttpAnswer answer) {
             answer.endless = true;
             server.answer = [answer](const HttpRequest&) { return answer; };
         },
         "the reply is larger than 1048576 bytes"},
    };
}

TEST_F(AuthServiceTest, SlowOrEndlessIdentityServersEndEveryExchangeAtItsLimit) {
    const HttpAnswer refreshed =
        jsonAnswer(200, {{"id_token", "id-2"}, {"refresh_token", "refresh-2"}, {"expires_in", "3600"}});
    const HttpAnswer signedIn =
        jsonAnswer(200, {{"localId", "uid-7"}, {"idToken", "id-7"}, {"refreshToken", "r-7"}});
    for (const SlowServerCase& c : slowServers()) {
        SCOPED_TRACE(c.name);
        c.arrange(identity, refreshed);
        writeSession(session(now.toMSecsSinceEpoch()));
        testing::LogCapture log;
        DesktopAuthService& auth = service();
        QElapsedTimer elapsed;
        elapsed.start();
        runTask(auth.init());
        EXPECT_LT(elapsed.elapsed(), 3000) << "the loading page does not wait for the server";
        ASSERT_TRUE(auth.isSignedIn());
        EXPECT_EQ(auth.sessionUser()->idToken, QStringLiteral("id-1"));
        EXPECT_TRUE(log.all().contains(QLatin1String("[DesktopAuth] Failed to refresh token: ") +
                                       QLatin1String(c.reason)))
            << log.all().toStdString();

        c.arrange(identity, signedIn);
        DesktopAuthService& fresh = service();
        elapsed.restart();
        EXPECT_FALSE(runTask(fresh.signInWithEmail(QStringLiteral("a@b.c"), QStringLiteral("secret"))));
        EXPECT_LT(elapsed.elapsed(), 3000);
        EXPECT_EQ(fresh.errorMessage(),
                  QStringLiteral("Network error: please check your connection and try again."));
        EXPECT_FALSE(fresh.isLoading());
    }

    IdentityEndpoints refusing = endpoints();
    refusing.secureTokenUrl = QStringLiteral("http://127.0.0.1:1/secure/");
    writeSession(session(now.toMSecsSinceEpoch()));
    testing::LogCapture log;
    runTask(service(refusing).init());
    EXPECT_TRUE(
        log.all().contains(QLatin1String("[DesktopAuth] Failed to refresh token: Connection refused")))
        << log.all().toStdString();
}

TEST_F(AuthServiceTest, EmailSignInSendsTrimmedAddressAndExactPasswordAndStoresAPrivateFile) {
    identity.answer = [](const HttpRequest&) {
        return jsonAnswer(200, {{"localId", "uid-7"},
                                {"idToken", "id-7"},
                                {"refreshToken", "refresh-7"},
                                {"expiresIn", "3600"},
                                {"displayName", "Ann"}});
    };
    DesktopAuthService& auth = service();
    QSignalSpy changed(&auth, &DesktopAuthService::changed);
    std::vector<bool> loadingAtNotice;
    QObject::connect(&auth, &DesktopAuthService::changed,
                     [&] { loadingAtNotice.push_back(auth.isLoading()); });

    EXPECT_TRUE(
        runTask(auth.signInWithEmail(QStringLiteral("  ann@example.com \t"), QStringLiteral("pass word "))));

    const auto sent = requestsTo("/toolkit/v1/accounts:signInWithPassword");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].query().queryItemValue(QStringLiteral("key")), QStringLiteral("test-api-key"));
    EXPECT_EQ(testing::jsonBody(sent[0]),
              (Json{{"email", "ann@example.com"}, {"password", "pass word "}, {"returnSecureToken", true}}));
    EXPECT_EQ(loadingAtNotice, (std::vector<bool>{true, false}));
    ASSERT_TRUE(auth.isSignedIn());
    EXPECT_EQ(auth.sessionUser()->email, QStringLiteral("ann@example.com"))
        << "the sent address when the reply has none";
    EXPECT_EQ(auth.sessionUser()->displayName, QStringLiteral("Ann"));

    const QString file = dir.filePath(QStringLiteral("auth_session.json"));
    struct stat info {};
    ASSERT_EQ(::stat(file.toLocal8Bit().constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(sessionText(), QByteArray(R"({"uid":"uid-7","email":"ann@example.com","displayName":"Ann",)"
                                        R"("idToken":"id-7","refreshToken":"refresh-7","expiresAt":)") +
                                 QByteArray::number(now.toMSecsSinceEpoch() + 3'600'000) + "}");
}

TEST_F(AuthServiceTest, EmailSignInFailuresShowTheirMessage) {
    struct Case {
        int status;
        QByteArray body;
        const char* message;
    };
    const Case cases[] = {
        {400, R"({"error":{"message":"INVALID_LOGIN_CREDENTIALS"}})",
         "Incorrect email or password. Please check and try again."},
        {400, R"({"error":{"message":"TOO_MANY_ATTEMPTS_TRY_LATER : Access disabled for now."}})",
         "Too many attempts. Please try again in a few minutes."},
        {400, R"({"error":{"message":"OPERATION_NOT_ALLOWED"}})",
         "Authentication error: OPERATION_NOT_ALLOWED"},
        {400, R"({"error":"flat"})", "An unexpected error occurred. Please try again."},
        {502, "<html><body>Bad gateway</body></html>",
         "Network error: please check your connection and try again."},
        {200, R"({"localId":"u","idToken":"i"})",
         "Network error: please check your connection and try again."},
        {200, R"({"localId":5,"idToken":"i","refreshToken":"r"})",
         "Network error: please check your connection and try again."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body.toStdString());
        identity.answer = [&c](const HttpRequest&) { return HttpAnswer{c.status, c.body}; };
        DesktopAuthService& auth = service();
        EXPECT_FALSE(runTask(auth.signInWithEmail(QStringLiteral("a@b.c"), QStringLiteral("secret"))));
        EXPECT_EQ(auth.errorMessage(), QString::fromUtf8(c.message));
        EXPECT_FALSE(auth.isLoading());
        EXPECT_FALSE(auth.sessionUser());
        EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("auth_session.json"))));
    }
}

TEST_F(AuthServiceTest, NoConnectionAndNoSettingsFailWithAMessage) {
    IdentityEndpoints unreachable = endpoints();
    unreachable.identityToolkitUrl = QStringLiteral("http://127.0.0.1:1/toolkit");
    DesktopAuthService& offline = service(unreachable);
    EXPECT_FALSE(runTask(offline.signInWithEmail(QStringLiteral("a@b.c"), QStringLiteral("secret"))));
    EXPECT_EQ(offline.errorMessage(),
              QStringLiteral("Network error: please check your connection and try again."));

    for (const auto& change : std::vector<std::function<void(IdentityEndpoints&)>>{
             [](IdentityEndpoints& e) { e.identityApiKey.clear(); },
             [](IdentityEndpoints& e) { e.identityToolkitUrl = QStringLiteral("http://example.com"); },
         }) {
        IdentityEndpoints broken = endpoints();
        change(broken);
        DesktopAuthService& auth = service(broken);
        EXPECT_FALSE(runTask(auth.signInWithEmail(QStringLiteral("a@b.c"), QStringLiteral("secret"))));
        EXPECT_EQ(auth.errorMessage(), DesktopAuthService::notConfiguredMessage());
    }
    EXPECT_TRUE(identity.requests().empty());
}

TEST_F(AuthServiceTest, FailedSaveKeepsTheUserForThisRun) {
    testing::TempDataDir parent;
    QFile blocker(parent.filePath(QStringLiteral("not-a-directory")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    identity.answer = [](const HttpRequest&) {
        return jsonAnswer(200, {{"localId", "u"}, {"idToken", "i"}, {"refreshToken", "r"}});
    };
    AuthServiceOptions options;
    options.endpoints = endpoints();
    options.clock = &clock;
    DesktopAuthService auth(AgentPaths{blocker.fileName().toStdString() + "/data"}, network, runner, options);
    testing::LogCapture log;
    EXPECT_TRUE(runTask(auth.signInWithEmail(QStringLiteral("a@b.c"), QStringLiteral("secret"))));
    EXPECT_TRUE(auth.isSignedIn());
    EXPECT_TRUE(log.all().contains(QLatin1String("[DesktopAuth] Failed to save session: ")))
        << log.all().toStdString();
}

TEST_F(AuthServiceTest, SignOutForgetsTheUserAndDeletesTheFile) {
    writeSession(session(now.toMSecsSinceEpoch() + 600'000));
    DesktopAuthService& auth = service();
    runTask(auth.init());
    ASSERT_TRUE(auth.isSignedIn());
    QSignalSpy changed(&auth, &DesktopAuthService::changed);
    runTask(auth.signOut());
    EXPECT_FALSE(auth.sessionUser());
    EXPECT_EQ(changed.count(), 1);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("auth_session.json"))));

    testing::LogCapture log;
    runTask(auth.signOut());
    EXPECT_TRUE(log.lines().isEmpty());
}

// A save that a crash cut short leaves a copy holding the refresh token.
TEST_F(AuthServiceTest, CopiesLeftByAnInterruptedSaveAreRemovedAtStartAndAtSignOut) {
    const auto leaveCopy = [&](const char* name) {
        QFile file(dir.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(session(0));
    };
    writeSession(session(now.toMSecsSinceEpoch() + 600'000));
    leaveCopy("auth_session.json.Xy12Ab");
    DesktopAuthService& auth = service();
    runTask(auth.init());
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("auth_session.json.Xy12Ab"))));
    ASSERT_TRUE(auth.isSignedIn());

    leaveCopy("auth_session.json.Qw34Er");
    runTask(auth.signOut());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList());
}

TEST_F(AuthServiceTest, SessionFileOpenToOthersIsMadePrivateAtRestore) {
    writeSession(session(now.toMSecsSinceEpoch() + 600'000));
    const QByteArray file = QFile::encodeName(dir.filePath(QStringLiteral("auth_session.json")));
    ASSERT_EQ(::chmod(file.constData(), 0644), 0);
    DesktopAuthService& auth = service();
    runTask(auth.init());
    EXPECT_TRUE(auth.isSignedIn());
    struct stat info {};
    ASSERT_EQ(::stat(file.constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST(MapFirebaseErrorTest, FirstMatchingRowWins) {
    const std::pair<std::optional<QString>, const char*> cases[] = {
        {std::nullopt, "An unexpected error occurred. Please try again."},
        {QStringLiteral("INVALID_PASSWORD"), "Incorrect email or password. Please check and try again."},
        {QStringLiteral("EMAIL_NOT_FOUND"), "Incorrect email or password. Please check and try again."},
        {QStringLiteral("EMAIL_EXISTS"),
         "An account already exists with this email address. Please sign in."},
        {QStringLiteral("USER_DISABLED"), "This account has been disabled. Please contact support."},
        {QStringLiteral("WEAK_PASSWORD : Password should be at least 6 characters"),
         "Password should be at least 6 characters."},
        {QStringLiteral("INVALID_EMAIL"), "Please enter a valid email address."},
        // Both codes appear: the earlier row decides.
        {QStringLiteral("INVALID_EMAIL EMAIL_EXISTS"),
         "An account already exists with this email address. Please sign in."},
        {QStringLiteral("QUOTA_EXCEEDED"), "Authentication error: QUOTA_EXCEEDED"},
    };
    for (const auto& [code, message] : cases) {
        EXPECT_EQ(DesktopAuthService::mapFirebaseError(code), QString::fromUtf8(message));
    }
}

} // namespace
} // namespace vesko
