// The agent contract, through AgentClient against the built vesko-agent in temporary directories.

#include "tests/support/run_task.h"
#include "tests/support/temp_dir.h"
#include "vesko_core/agent_client.h"
#include "vesko_core/agent_errors.h"
#include "vesko_core/framing.h"

#include <QDBusConnection>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QMap>
#include <QProcess>
#include <QSaveFile>
#include <QTest>
#include <array>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <poll.h>
#include <qcoro/qcorotask.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace vesko {
namespace {

using testing::runTask;

// The usual limit of one wait, in milliseconds. The waits end as soon as their condition holds, so
// the full time passes only where something expected does not happen.
constexpr int waitMs = 5000;

// One agent process on its own data directory and home.
class AgentContractTest : public ::testing::Test {
protected:
    // A derived fixture changes m_environment before it calls this, because the agent is launched
    // here and gets its environment at that moment. When a check in here fails, GoogleTest skips
    // the test body but still calls TearDown.
    void SetUp() override {
        ASSERT_TRUE(QDir().mkpath(dataDir()));
        ASSERT_TRUE(QDir().mkpath(homeDir()));
        startAgent();
    }

    // The clients go first, so none of them sees its connection break when the agent is killed.
    // m_agent is null when SetUp failed before the launch, and not running when the test shut the
    // agent down itself.
    void TearDown() override {
        m_clients.clear();
        if (m_agent && m_agent->state() != QProcess::NotRunning) {
            m_agent->kill();
            m_agent->waitForFinished(waitMs);
        }
    }

    QString dataDir() const { return m_root.filePath("data"); }
    QString homeDir() const { return m_root.filePath("home"); }
    // The folder lies below the agent's home, not in its data directory. A name may hold a
    // subfolder: safari("outbox/r1.json") ends in "safari/outbox/r1.json", and no name gives the
    // folder itself.
    QString safari(const QString& name = {}) const {
        return homeDir() + "/Library/Application Support/Vesko/safari" + (name.isEmpty() ? "" : "/" + name);
    }
    // Built from the directory that launch() passes as VESKO_DATA_DIR, so the tests look for the
    // socket where the agent puts it.
    AgentPaths paths() const { return AgentPaths{dataDir().toStdString()}; }

    // `prepare` runs in the child before the agent starts.
    std::unique_ptr<QProcess> launch(const QStringList& arguments = {"serve"},
                                     const std::function<void()>& prepare = {}) {
        auto process = std::make_unique<QProcess>();
        if (prepare) {
            // Runs in the child between fork and exec, so it should do no more than a plain system
            // call such as setrlimit; a limit set there carries over to the agent.
            process->setChildProcessModifier(prepare);
        }
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("HOME", homeDir());
        environment.insert("VESKO_DATA_DIR", dataDir());
        // No desktop notification reaches the machine's own session bus.
        environment.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + homeDir() + "/no-bus");
        // Put in last, so a fixture can replace any value set above. BrowserWarningTest relies on
        // this to swap the dead bus address for that of its own bus.
        for (auto setting = m_environment.begin(); setting != m_environment.end(); ++setting) {
            environment.insert(setting.key(), setting.value());
        }
        process->setProcessEnvironment(environment);
        process->start(VESKO_AGENT_BINARY, arguments);
        return process;
    }

    // Set for the agents this fixture starts: the simulated browsers unless a test says otherwise.
    QMap<QString, QString> m_environment{{"VESKO_SIMULATED_BROWSERS", "1"}};

    // A started process does not serve yet, so probes connect until one gets through, each waiting
    // up to 100 ms and closing when it goes out of scope. Tests call this again to restart the
    // agent; the earlier process must have ended by then, since m_agent is replaced.
    void startAgent(const std::function<void()>& prepare = {}) {
        m_agent = launch({"serve"}, prepare);
        ASSERT_TRUE(m_agent->waitForStarted(waitMs));
        const bool answering = QTest::qWaitFor(
            [&] {
                QLocalSocket probe;
                probe.connectToServer(QString::fromStdString(paths().socket()));
                return probe.waitForConnected(100);
            },
            waitMs);
        ASSERT_TRUE(answering) << m_agent->readAllStandardError().toStdString();
    }

    // True once the agent process has ended (it may have ended already while events were processed).
    static bool exited(QProcess& process) {
        // waitForFinished returns false for a process that has already ended, so the state is
        // asked first.
        return process.state() == QProcess::NotRunning || process.waitForFinished(waitMs);
    }

    // Each client sits behind its own pointer, so the reference stays valid when a later connect()
    // makes the vector grow. It ends when m_clients is cleared, in TearDown or by a test that
    // restarts the agent.
    AgentClient& connect() {
        m_clients.push_back(runTask(AgentClient::connect(paths())));
        return *m_clients.back();
    }

    // Waits for the reply and returns it. A refused request throws AgentError out of here, which
    // fails the test; use refusal() where the error is what is expected.
    static Json call(AgentClient& client, const std::string& method, const Json& params = Json::object()) {
        return runTask(client.call(method, params));
    }

    // A profile of about 50 kB of sites, so that a few state frames fill a socket's buffers; its id.
    static std::string createBigProfile(AgentClient& client) {
        Json sites = Json::array();
        // A name such as "site-1999.example.com" has 21 characters and takes 24 bytes with its
        // quotes and comma, so 2,000 of them make about 48 kB in each state that holds the
        // profile.
        for (int i = 0; i < 2'000; ++i) {
            sites.push_back("site-" + std::to_string(i) + ".example.com");
        }
        const std::string id = call(client, "createProfile", {{"name", "Big"}})["createdProfileId"];
        call(client, "updateProfile", {{"id", id}, {"patch", {{"sites", sites}}}});
        return id;
    }

    // Turns a refused request into its message, so tests can compare the text the user would get.
    // A request that goes through gives "(accepted)", which then shows up in the failed
    // comparison.
    static std::string refusal(AgentClient& client, const std::string& method, const Json& params) {
        try {
            runTask(client.call(method, params));
        } catch (const AgentError& error) {
            return error.message();
        }
        return "(accepted)";
    }

    // The pointer leads into `state`, so the document must outlive it. With a state straight from
    // call(), the profile has to be copied or compared within the same statement.
    static const Json* profileIn(const Json& state, const std::string& id) {
        for (const Json& profile : state["profiles"]) {
            if (profile["id"] == id) {
                return &profile;
            }
        }
        return nullptr;
    }

    // The result is a reference into `state`, or to one static null value for an id that is not
    // listed; static, because a reference to a local would dangle.
    static const Json& browserIn(const Json& state, const std::string& id) {
        for (const Json& browser : state["browsers"]) {
            if (browser["id"] == id) {
                return browser;
            }
        }
        static const Json none;
        return none;
    }

    // The agent may read the file at any moment. QSaveFile writes to a temporary name and renames
    // it on commit, so the agent meets the old content or the new, never a half-written file.
    // Missing parent folders are made first.
    void writeAtomically(const QString& path, const std::string& text) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QSaveFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.data(), static_cast<qint64>(text.size()));
        ASSERT_TRUE(file.commit());
    }

    // A file that cannot be opened gives null, and text that does not parse gives a discarded
    // value, because the last argument turns parse exceptions off. Neither is an object, so a poll
    // with is_object() simply goes on until the file is there and complete.
    static Json readJson(const QString& path) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            return nullptr;
        }
        const QByteArray bytes = file.readAll();
        return Json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
    }

    // Waits for a state document, from any notification on `client`, that satisfies `test`.
    bool waitForState(AgentClient& client, const std::function<bool(const Json&)>& test) {
        // Listening starts here, so a state that was delivered earlier is not seen. Once a state
        // has matched, `test` is not called again; a test that copies the document out therefore
        // keeps the matching one. The handler refers to locals of this method and must be
        // disconnected before it returns.
        bool seen = false;
        const auto connection = QObject::connect(&client, &AgentClient::states, [&](const ParsedJson& state) {
            seen = seen || test(state.toJson());
        });
        const bool ok = QTest::qWaitFor([&] { return seen; }, waitMs);
        QObject::disconnect(connection);
        return ok;
    }

    // Declared before the agent and the clients, so it is destroyed after them and the directories
    // outlast everything that uses them.
    testing::TempDataDir m_root;
    std::unique_ptr<QProcess> m_agent;
    std::vector<std::unique_ptr<AgentClient>> m_clients;
};

// The order of the calls matters: the lock comes late, because from then on the agent refuses to
// delete the profile or to lengthen the grace period. Each reply is checked for the change its own
// request made.
TEST_F(AgentContractTest, EveryMethodAnswersWithTheWholeState) {
    AgentClient& client = connect();
    Json state = runTask(client.getState()).toJson();
    for (const char* key : {"now", "networks", "profiles", "browsers", "extensions", "guard", "strict",
                            "today", "allTime", "agentVersion", "rulesRevision", "blockScreenStyle"}) {
        EXPECT_TRUE(state.contains(key)) << key;
    }
    // `now` is in milliseconds since the epoch and may differ from the test's clock by 5 seconds
    // either way.
    EXPECT_NEAR(state["now"].get<double>(), static_cast<double>(QDateTime::currentMSecsSinceEpoch()), 5000.0);
    EXPECT_EQ(state["agentVersion"], "1.0.0");
    EXPECT_EQ(state["guard"], Json::parse(R"({"graceMinutes": 2, "blockUnsupported": false})"));
    std::vector<std::string> networks;
    for (const Json& network : state["networks"]) {
        networks.push_back(network["id"]);
    }
    EXPECT_EQ(networks, (std::vector<std::string>{"youtube", "instagram", "tiktok", "facebook", "x", "reddit",
                                                  "snapchat"}));
    // Index 6 is snapchat, by the order checked just above.
    EXPECT_EQ(state["networks"][6]["status"], "beta");

    state = call(client, "createProfile", {{"name", "Work"}});
    const std::string id = state["createdProfileId"];
    ASSERT_NE(profileIn(state, id), nullptr);
    // The whole object is compared, so a member that is added, dropped or renamed fails here as
    // well. Without a schedule the profile is active at once, and it has neither a next start nor
    // an end.
    EXPECT_EQ(*profileIn(state, id), Json::parse(R"({"id": ")" + id + R"(", "name": "Work", "enabled": true,
        "schedule": null, "level": "balanced", "networks": {}, "filters": {}, "blockAds": true, "sites": [],
        "lockedUntil": null, "active": true, "locked": false, "nextStart": null, "runsUntil": null})"));

    state = call(client, "updateProfile", {{"id", id}, {"patch", {{"networks", {{"youtube", "blocked"}}}}}});
    EXPECT_EQ((*profileIn(state, id))["networks"], Json::parse(R"({"youtube": "blocked"})"));
    // Only the reply to createProfile carries the new id; the reply to a later change must not.
    EXPECT_FALSE(state.contains("createdProfileId"));

    // Only the grace period is sent, and blockUnsupported keeps its value: setGuard changes just
    // the members it is given.
    state = call(client, "setGuard", {{"graceMinutes", 5}});
    EXPECT_EQ(state["guard"], Json::parse(R"({"graceMinutes": 5, "blockUnsupported": false})"));
    state = call(client, "setBlockScreenStyle", {{"style", "animatedMascot"}});
    EXPECT_EQ(state["blockScreenStyle"], "animatedMascot");
    EXPECT_EQ(browserIn(call(client, "getState"), "chrome")["hostRegistered"], false);
    state = call(client, "registerBrowsers");
    EXPECT_EQ(browserIn(state, "chrome")["hostRegistered"], true);
    state = call(client, "closeBrowser", {{"id", "chrome"}});
    EXPECT_EQ(browserIn(state, "chrome")["status"], "notRunning");
    state = call(client, "refreshRules");
    EXPECT_EQ(state["rulesRevision"], 1);

    // Created before the lock and deleted after it: the lock protects its own profile, while
    // another one can still go.
    const std::string other = call(client, "createProfile", {{"name", "Other"}})["createdProfileId"];
    state = call(client, "lockProfile", {{"id", id}, {"minutes", 30}});
    EXPECT_EQ((*profileIn(state, id))["locked"], true);
    EXPECT_EQ(state["strict"], true);
    state = call(client, "deleteProfile", {{"id", other}});
    EXPECT_EQ(profileIn(state, other), nullptr);

    // rfind with position 0 finds the text only at the very start, so this checks a prefix. The
    // rest of the message is the end of the lock, which differs from run to run.
    EXPECT_EQ(refusal(client, "deleteProfile", {{"id", id}}).rfind("\u201cWork\u201d is locked until ", 0),
              0u);
    // The grace period was set to 5 above, so 10 would lengthen it, and that is what a running
    // lock forbids.
    EXPECT_EQ(refusal(client, "setGuard", {{"graceMinutes", 10}}),
              "A locked profile is running, so the grace period can only get shorter.");
    EXPECT_EQ(refusal(client, "frobnicate", Json::object()), "Unknown method \u201cfrobnicate\u201d.");
    EXPECT_EQ(refusal(client, "deleteProfile", {{"id", "missing"}}),
              "There is no profile with the id \u201cmissing\u201d.");
    EXPECT_EQ(refusal(client, "setBlockScreenStyle", {{"style", "loud"}}),
              "\u201cstyle\u201d must be staticScreen or animatedMascot.");
    EXPECT_EQ(refusal(client, "closeBrowser", {{"id", "netscape"}}),
              "There is no browser with the id \u201cnetscape\u201d.");
}

// The real browser world over a temporary system root, where Chromium is a copy of the shell.
class RealBrowsersContractTest : public AgentContractTest {
protected:
    // The browser's file and the new environment must be in place before the base class launches
    // the agent. Assigning the whole map also drops VESKO_SIMULATED_BROWSERS, so the agent works
    // with real processes below the temporary root.
    void SetUp() override {
        QDir().mkpath(browserRoot() + "/usr/lib/chromium");
        ASSERT_TRUE(QFile::copy("/bin/sh", chromium()));
        m_environment = {{"VESKO_BROWSER_ROOT", browserRoot()}};
        AgentContractTest::SetUp();
    }

    QString browserRoot() const { return m_root.filePath("root"); }
    QString chromium() const { return browserRoot() + "/usr/lib/chromium/chromium"; }

    // The fake host started by `program` with `arguments`; returns what it printed: the agent's reply.
    Json startHost(QProcess& host, const QString& program, const QStringList& arguments) {
        // Waits for a line, not for the end of the process: the host keeps running with its
        // connection until its input is closed, which the tests do when they are done with it.
        host.start(program, arguments);
        EXPECT_TRUE(host.waitForStarted(waitMs));
        EXPECT_TRUE(QTest::qWaitFor([&] { return host.canReadLine(); }, waitMs));
        return Json::parse(host.readLine().toStdString());
    }
    QString hostScript() const { return QStringLiteral(VESKO_FAKE_NATIVE_HOST); }
    QString socket() const { return QString::fromStdString(paths().socket()); }
};

TEST_F(RealBrowsersContractTest, AHostStartedByABrowserConnectsItsExtensionUntilItCloses) {
    AgentClient& client = connect();
    // The shell hands the two arguments after the command to it as $0 and $1: the host's script
    // and the path of the agent's socket.
    QProcess browser;
    // "; exit" keeps the shell from replacing itself with the host: the host stays its child.
    const Json reply =
        startHost(browser, chromium(), {"-c", "python3 \"$0\" \"$1\"; exit", hostScript(), socket()});
    EXPECT_EQ(reply["id"], 1);
    EXPECT_EQ(reply["result"]["ok"], true);
    EXPECT_TRUE(reply["result"]["policy"].contains("policyVersion"));
    // The reply went out before the notification of the change, which may have come already.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return browserIn(call(client, "getState"), "chromium")["status"] == "protected"; }, waitMs));
    const Json chromiumEntry = browserIn(call(client, "getState"), "chromium");
    EXPECT_EQ(chromiumEntry["connected"], true);
    EXPECT_EQ(chromiumEntry["extensionVersion"], "9.9");
    EXPECT_EQ(chromiumEntry["incognito"], true);

    // Closing the input ends the host, and with it the shell that plays the browser. One and the
    // same state must then show both as gone, the connection and the process.
    browser.closeWriteChannel();
    ASSERT_TRUE(browser.waitForFinished(waitMs));
    EXPECT_TRUE(waitForState(client, [](const Json& state) {
        return browserIn(state, "chromium")["connected"] == false &&
               browserIn(state, "chromium")["running"] == false;
    }));
}

TEST_F(RealBrowsersContractTest, WhatAHostsMessageChangesReachesTheAppAsANotification) {
    AgentClient& client = connect();
    // Listening before the host starts: the notification may come while the host's reply is awaited.
    bool notified = false;
    QObject::connect(&client, &AgentClient::states, [&](const ParsedJson& state) {
        // Kept in a local, because browserIn returns a reference into the document it is given.
        const Json document = state.toJson();
        const Json& chromiumEntry = browserIn(document, "chromium");
        // value() gives null for a member the entry lacks, and null equals neither expected value,
        // so earlier states just do not count. Once set, the flag stays set whatever states
        // follow.
        notified = notified || (chromiumEntry.value("extensionVersion", Json()) == "9.9" &&
                                chromiumEntry.value("incognito", Json()) == true);
    });
    QProcess browser;
    startHost(browser, chromium(), {"-c", "python3 \"$0\" \"$1\"; exit", hostScript(), socket()});
    EXPECT_TRUE(QTest::qWaitFor([&] { return notified; }, waitMs));
    browser.closeWriteChannel();
    browser.waitForFinished(waitMs);
}

TEST_F(RealBrowsersContractTest, AHostOfABrowserInstalledSinceTheAgentStartedConnects) {
    // Answered once the agent serves, so the browser comes after everything the agent looked at.
    call(connect(), "getState");
    // This path did not exist when the agent started, so an accepted host shows that the agent
    // looks for browsers again and does not rely on what it found at the start.
    const QString brave = browserRoot() + "/opt/brave.com/brave/brave";
    ASSERT_TRUE(QDir().mkpath(QFileInfo(brave).absolutePath()));
    ASSERT_TRUE(QFile::copy("/bin/sh", brave));
    QProcess browser;
    const Json reply =
        startHost(browser, brave, {"-c", "python3 \"$0\" \"$1\"; exit", hostScript(), socket()});
    EXPECT_EQ(reply["result"]["ok"], true) << reply.dump();
    browser.closeWriteChannel();
    browser.waitForFinished(waitMs);
}

TEST_F(RealBrowsersContractTest, AHostNotStartedByAKnownBrowserIsTurnedAway) {
    QProcess host;
    // The test starts the host itself, with no browser's program in between. The line the host
    // prints then reads as null, where an accepted host prints the agent's reply.
    EXPECT_EQ(startHost(host, "python3", {hostScript(), socket()}), nullptr);
    host.closeWriteChannel();
    host.waitForFinished(waitMs);
    // The host may see the connection close before the agent's log line is written.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            // Opened anew on each round, so that lines written since the last look are read too.
            QFile log(dataDir() + "/agent.log");
            return log.open(QIODevice::ReadOnly) &&
                   log.readAll().contains("was not started by a browser Vesko knows");
        },
        waitMs));
}

// The desktop's notification service, on a private session bus of the test's own.
class FakeNotifications : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    // One entry for each Notify call, as "summary | body", in the order of arrival.
    QStringList shown;
    QList<uint> closed;

public slots:
    // Qt matches a D-Bus call to a slot by its argument types, so the unused parameters have to
    // stay. The id returned is the number of notifications so far: the first gets 1, and
    // CloseNotification is expected to name it again.
    uint Notify(const QString&, uint, const QString&, const QString& summary, const QString& body,
                const QStringList&, const QVariantMap&, int) {
        shown.append(summary + " | " + body);
        return static_cast<uint>(shown.size());
    }
    void CloseNotification(uint id) { closed.append(id); }
};

class BrowserWarningTest : public AgentContractTest {
protected:
    // Each step needs the one before: the bus prints its address as its first line, the fake
    // service registers on that bus, and only then is the agent launched with the address.
    // "--nofork" keeps the daemon the direct child of m_bus, so that TearDown can end it.
    void SetUp() override {
        m_bus.start("dbus-daemon", {"--session", "--nofork", "--print-address"});
        ASSERT_TRUE(m_bus.waitForStarted(waitMs));
        ASSERT_TRUE(QTest::qWaitFor([&] { return m_bus.canReadLine(); }, waitMs));
        const QString address = QString::fromUtf8(m_bus.readLine()).trimmed();
        m_connection =
            std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address, "notifications"));
        ASSERT_TRUE(m_connection->registerService("org.freedesktop.Notifications"));
        ASSERT_TRUE(m_connection->registerObject("/org/freedesktop/Notifications", &m_notifications,
                                                 QDBusConnection::ExportAllSlots));
        m_environment["DBUS_SESSION_BUS_ADDRESS"] = address;
        AgentContractTest::SetUp();
    }

    // The agent ends before the bus it talks to. The connection's name must be given up too: Qt
    // keeps connections by name, and the next test would otherwise get this one, to a bus that is
    // gone.
    void TearDown() override {
        AgentContractTest::TearDown();
        QDBusConnection::disconnectFromBus("notifications");
        m_bus.kill();
        m_bus.waitForFinished(waitMs);
    }

    // `running` is pasted in as JSON text, so it has to be "true" or "false". The whole file is
    // replaced, which leaves Chrome the only browser listed in it, without the extension.
    void setChrome(const char* running) {
        writeAtomically(
            dataDir() + "/browsers.json",
            std::string(R"({"browsers": [{"id": "chrome", "name": "Google Chrome", "running": )") + running +
                "}]}");
    }

    QProcess m_bus;
    std::unique_ptr<QDBusConnection> m_connection;
    FakeNotifications m_notifications;
};

// No client connects here, which leaves the desktop notification as the way to warn. The "2:00" in
// the text is the default grace period of 2 minutes, and the id closed at the end is the 1 that
// Notify returned.
TEST_F(BrowserWarningTest, WithoutAnAppABrowserWithoutTheExtensionIsAnnouncedUntilItsEpisodeEnds) {
    setChrome("true");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_notifications.shown.isEmpty(); }, waitMs));
    EXPECT_EQ(m_notifications.shown,
              QStringList{"Google Chrome is running without Vesko | Vesko closes it in 2:00. Open "
                          "Vesko to add the extension."});
    setChrome("false");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_notifications.closed.isEmpty(); }, waitMs));
    EXPECT_EQ(m_notifications.closed, QList<uint>{1});
}

TEST_F(BrowserWarningTest, WithAnAppConnectedTheAppWarns) {
    AgentClient& client = connect();
    // Once this is answered, the agent has taken the app's connection. It must know of the app
    // before Chrome appears, or it might send the desktop notification after all.
    call(client, "getState");
    setChrome("true");
    ASSERT_TRUE(waitForState(
        client, [](const Json& state) { return browserIn(state, "chrome")["running"] == true; }));
    // That something does not come cannot be waited for, so a wrongly sent notification gets 300
    // ms to arrive.
    QTest::qWait(300);
    EXPECT_TRUE(m_notifications.shown.isEmpty());
}

TEST_F(AgentContractTest, TwoConnectionsSeeEachOthersChanges) {
    AgentClient& first = connect();
    AgentClient& second = connect();
    std::vector<Json> seenByFirst;
    std::vector<Json> seenBySecond;
    QObject::connect(&first, &AgentClient::states,
                     [&](const ParsedJson& state) { seenByFirst.push_back(state.toJson()); });
    QObject::connect(&second, &AgentClient::states,
                     [&](const ParsedJson& state) { seenBySecond.push_back(state.toJson()); });
    // A reply to getState also reaches the `states` handler. What came so far is dropped, so that
    // the next entry can only stem from the change below.
    runTask(second.getState());
    seenBySecond.clear();

    const std::string id = call(first, "createProfile", {{"name", "Shared"}})["createdProfileId"];
    ASSERT_TRUE(QTest::qWaitFor([&] { return !seenBySecond.empty(); }, waitMs));
    EXPECT_NE(profileIn(seenBySecond.back(), id), nullptr);
    // The new id is meant for the one who asked; the other connections get the state without it.
    EXPECT_FALSE(seenBySecond.back().contains("createdProfileId"));

    seenBySecond.clear();
    call(second, "updateProfile", {{"id", id}, {"patch", {{"name", "Renamed"}}}});
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const Json* profile = seenByFirst.empty() ? nullptr : profileIn(seenByFirst.back(), id);
            return profile != nullptr && (*profile)["name"] == "Renamed";
        },
        waitMs));
    // The requester had the new state in its reply and is not sent it again.
    runTask(second.getState());
    // Frames arrive in the order they were sent, so a notification of the rename would have come
    // before this getState reply and made the count 2. The single entry is the reply itself.
    EXPECT_EQ(seenBySecond.size(), 1u);

    // A request that changes nothing sends no notification. A round trip first lets the notifications of
    // the rename arrive.
    runTask(second.getState());
    seenBySecond.clear();
    // The profile already has this name, so the request is accepted but leaves the state as it
    // was.
    call(first, "updateProfile", {{"id", id}, {"patch", {{"name", "Renamed"}}}});
    runTask(second.getState());
    EXPECT_EQ(seenBySecond.size(), 1u); // only the getState reply
}

TEST_F(AgentContractTest, AStateThatReturnsIsNotifiedAgain) {
    AgentClient& watcher = connect();
    AgentClient& changer = connect();
    const std::string id = call(watcher, "createProfile", {{"name", "First"}})["createdProfileId"];
    std::vector<std::string> names;
    QObject::connect(&watcher, &AgentClient::states, [&](const ParsedJson& state) {
        names.push_back((*profileIn(state.toJson(), id))["name"]);
    });
    // The second change leads back to the state the watcher started from. It must still be
    // notified, so the agent has to compare with the state it sent last, "Second", and not with an
    // older one that looks the same.
    for (const char* name : {"Second", "First"}) {
        call(changer, "updateProfile", {{"id", id}, {"patch", {{"name", name}}}});
    }
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return names == std::vector<std::string>{"Second", "First"};
        },
        waitMs))
        << names.size();
}

TEST_F(AgentContractTest, KeepsItsStateAcrossARestart) {
    AgentClient& client = connect();
    const std::string id = call(client, "createProfile", {{"name", "Kept"}})["createdProfileId"];
    const Json schedule = Json::parse(R"({"blocks": [{"day": 3, "start": 600, "end": 720}]})");
    call(client, "updateProfile",
         {{"id", id}, {"patch", {{"schedule", schedule}, {"sites", {"example.com"}}}}});
    call(client, "lockProfile", {{"id", id}, {"minutes", 120}});
    call(client, "setGuard", {{"graceMinutes", 7}, {"blockUnsupported", true}});
    // Copied before the shutdown and compared whole after the restart, with lockedUntil included.
    // A lock that began its 120 minutes anew at the restart would therefore show as a difference.
    const Json before = *profileIn(call(client, "getState"), id);

    // The reply to shutdown still arrives; the connection closes and the process ends only after
    // it.
    EXPECT_EQ(call(client, "shutdown"), true);
    ASSERT_TRUE(exited(*m_agent));
    EXPECT_EQ(m_agent->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(m_agent->exitCode(), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return client.isClosed(); }, waitMs));

    startAgent();
    AgentClient& again = connect();
    const Json state = call(again, "getState");
    ASSERT_NE(profileIn(state, id), nullptr);
    EXPECT_EQ(*profileIn(state, id), before);
    EXPECT_EQ(state["guard"], Json::parse(R"({"graceMinutes": 7, "blockUnsupported": true})"));
}

TEST_F(AgentContractTest, ShutdownClosesEveryConnectionAndExits) {
    AgentClient& first = connect();
    AgentClient& second = connect();
    // A round trip on the second connection makes sure that the agent has taken it before it is
    // told to stop.
    call(second, "getState");
    EXPECT_EQ(call(first, "shutdown"), true);
    EXPECT_TRUE(QTest::qWaitFor([&] { return first.isClosed() && second.isClosed(); }, waitMs));
    ASSERT_TRUE(exited(*m_agent));
    EXPECT_EQ(m_agent->exitCode(), 0);
    // An orderly exit removes the socket file. One that is killed leaves it behind, which
    // ReplacesTheSocketOfAnAgentThatDied deals with.
    EXPECT_FALSE(QFile::exists(QString::fromStdString(paths().socket())));
}

TEST_F(AgentContractTest, MalformedFrameClosesOnlyThatConnection) {
    AgentClient& client = connect();
    QLocalSocket raw;
    raw.connectToServer(QString::fromStdString(paths().socket()));
    ASSERT_TRUE(raw.waitForConnected(waitMs));
    // A frame is the payload's length in 4 bytes, lowest byte first, and then the payload.
    // {"role": "app"} has 15 characters, so its header is 0F 00 00 00.
    const auto sendFrame = [&](const std::string& payload) {
        const auto length = static_cast<std::uint32_t>(payload.size());
        QByteArray bytes;
        for (int shift = 0; shift < 32; shift += 8) {
            bytes.append(static_cast<char>((length >> shift) & 0xFF));
        }
        bytes.append(payload.data(), static_cast<qsizetype>(payload.size()));
        raw.write(bytes);
        raw.flush();
    };
    // Data arrives in chunks that need not end where a frame ends; the decoder keeps the rest
    // until the next chunk.
    FrameDecoder decoder;
    std::vector<Json> replies;
    QObject::connect(&raw, &QLocalSocket::readyRead, [&] {
        const QByteArray chunk = raw.readAll();
        decoder.push(std::string_view(chunk.constData(), static_cast<std::size_t>(chunk.size())),
                     [&](Json value) { replies.push_back(std::move(value)); });
    });
    sendFrame(R"({"role": "app"})");
    // Three frames of valid JSON, each with another fault in the request: an unknown method, a
    // wrong protocol version, and params that are no object. They are answered with the JSON-RPC
    // codes -32601, -32600 and -32602, and the connection stays open.
    sendFrame(R"({"jsonrpc": "2.0", "id": 1, "method": "nothing", "params": {}})");
    sendFrame(R"({"jsonrpc": "1.0", "id": 2, "method": "getState"})");
    sendFrame(R"({"jsonrpc": "2.0", "id": 3, "method": "getState", "params": [1]})");
    ASSERT_TRUE(QTest::qWaitFor([&] { return replies.size() >= 3; }, waitMs));
    EXPECT_EQ(replies[0]["id"], 1);
    EXPECT_EQ(replies[0]["error"]["code"], -32601);
    EXPECT_EQ(replies[1]["error"]["code"], -32600);
    EXPECT_EQ(replies[2]["error"]["code"], -32602);

    // The length is right but the JSON breaks off. Such a frame gets no error reply, so the count
    // stays at 3, and the agent closes this connection while the other one goes on.
    sendFrame("{\"jsonrpc\": \"2.0\", \"id\": 4, ");
    EXPECT_TRUE(QTest::qWaitFor([&] { return raw.state() == QLocalSocket::UnconnectedState; }, waitMs));
    EXPECT_EQ(replies.size(), 3u);

    EXPECT_FALSE(client.isClosed());
    EXPECT_TRUE(call(client, "getState").is_object());
}

// The second process is kept in a local, so the first stays in m_agent and can be shown to serve
// on afterwards.
TEST_F(AgentContractTest, SecondInstanceOnTheSameDataDirectoryExits) {
    auto second = launch();
    ASSERT_TRUE(exited(*second));
    EXPECT_EQ(second->exitCode(), 1);
    EXPECT_TRUE(second->readAllStandardError().contains("is already serving"));
    AgentClient& client = connect();
    EXPECT_TRUE(call(client, "getState").is_object());
}

TEST_F(AgentContractTest, ReplacesTheSocketOfAnAgentThatDied) {
    // A killed process cannot clean up, so its socket file stays. The next agent must tell this
    // leftover from the socket of a running agent, for which it would exit as in the test above.
    m_agent->kill();
    ASSERT_TRUE(exited(*m_agent));
    ASSERT_TRUE(QFile::exists(QString::fromStdString(paths().socket())));
    startAgent();
    AgentClient& client = connect();
    EXPECT_TRUE(call(client, "getState").is_object());
}

TEST_F(AgentContractTest, DataDirectoryAndSocketAreTheUsersAlone) {
    const auto owner = QFile::ReadOwner | QFile::WriteOwner;
    // Masked first, because permissions() also reports the current user's own rights, which would
    // spoil a plain comparison. The result must be empty: group and others have no right at all to
    // the data directory.
    EXPECT_EQ(QFileInfo(dataDir()).permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                                    QFile::ReadOther | QFile::WriteOther | QFile::ExeOther),
              QFileDevice::Permissions());
    const QFileDevice::Permissions socket = QFileInfo(QString::fromStdString(paths().socket())).permissions();
    EXPECT_EQ(socket & (QFile::ReadOther | QFile::WriteOther | QFile::ReadGroup | QFile::WriteGroup),
              QFileDevice::Permissions());
    EXPECT_EQ(socket & owner, owner);
    EXPECT_TRUE(QFile::exists(dataDir() + "/agent.log"));
}

TEST_F(AgentContractTest, GuardsTheBrowsersOfTheSimulationFile) {
    AgentClient& client = connect();
    call(client, "getState");
    writeAtomically(dataDir() + "/browsers.json", R"({"browsers": [
        {"id": "chrome", "name": "Google Chrome", "running": true},
        {"id": "firefox", "running": true, "extension": true, "extensionVersion": "3.1"}]})");
    // Taken right after the write, as the agent's own moment of noticing is not known. The
    // deadline should be that moment plus 2 minutes, 120,000 ms, and 3 seconds either way are
    // allowed.
    const std::int64_t written = QDateTime::currentMSecsSinceEpoch();
    Json state;
    ASSERT_TRUE(waitForState(client, [&](const Json& document) {
        state = document;
        return browserIn(document, "chrome")["status"] == "needsExtension";
    }));
    EXPECT_NEAR(browserIn(state, "chrome")["deadline"].get<double>(),
                static_cast<double>(written + 2 * 60'000), 3000.0);
    EXPECT_EQ(browserIn(state, "firefox")["status"], "protected");
    EXPECT_EQ(state["extensions"], Json::parse(R"([{"browser": "firefox", "extensionVersion": "3.1"}])"));

    state = call(client, "closeBrowser", {{"id", "chrome"}});
    EXPECT_EQ(browserIn(state, "chrome")["status"], "closedWithoutExtension");
    EXPECT_EQ(browserIn(state, "chrome")["running"], false);
    // Closing a simulated browser is written back to the file it came from, so the file and the
    // agent's state agree.
    EXPECT_EQ(readJson(dataDir() + "/browsers.json")["browsers"][0]["running"], false);
}

TEST_F(AgentContractTest, ExchangesFilesWithSafari) {
    AgentClient& client = connect();
    const std::string id = call(client, "createProfile", {{"name", "Focus"}})["createdProfileId"];
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return readJson(safari("policy.json")).value("activeProfiles", Json()) == Json::array({id}); },
        waitMs));
    // Kept as it is now, so that the version after the next change can be compared with this one.
    const Json policy = readJson(safari("policy.json"));
    ASSERT_TRUE(policy["policyVersion"].is_number_integer());
    EXPECT_FALSE(QFile::exists(dataDir() + "/safari"));

    // A change of what is filtered raises the version.
    call(client, "updateProfile", {{"id", id}, {"patch", {{"networks", {{"tiktok", "blocked"}}}}}});
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return readJson(safari("policy.json"))["policyVersion"] > policy["policyVersion"]; }, waitMs));
    EXPECT_EQ(readJson(safari("policy.json"))["networks"]["tiktok"]["mode"], "blocked");

    // A fresh heartbeat connects Safari.
    writeAtomically(dataDir() + "/browsers.json", R"({"browsers": [{"id": "safari", "name": "Safari"}]})");
    // `at` is the current time in milliseconds. The test HostileHeartbeatTest shows the other
    // side: with times far out of range Safari does not count as connected.
    writeAtomically(
        safari("heartbeat.json"),
        Json{{"at", QDateTime::currentMSecsSinceEpoch()}, {"extensionVersion", "1.4"}, {"tabs", 2}}.dump());
    EXPECT_TRUE(waitForState(client, [&](const Json& state) {
        const Json& browser = browserIn(state, "safari");
        return browser["status"] == "protected" && browser["connected"] == true &&
               browser["extensionVersion"] == "1.4";
    }));

    // Events raise the counts; the message file is consumed.
    const QString events = safari("inbox/1717400000000000-6F9619FF-8B86-D011-B42D-00C04FC964FF.json");
    writeAtomically(events,
                    R"({"type": "events", "events": [{"kind": "hidden", "network": "youtube", "count": 4},
                                                             {"kind": "ads", "count": 2}]})");
    // The 4 hidden items count for the day, for all time and for youtube, the first of the
    // networks. The ads event names no network and shows only in the totals.
    EXPECT_TRUE(waitForState(client, [](const Json& state) {
        return state["today"] == Json::parse(R"({"hidden": 4, "blocked": 0, "ads": 2})") &&
               state["allTime"]["hidden"] == 4 && state["networks"][0]["today"]["hidden"] == 4;
    }));
    EXPECT_FALSE(QFile::exists(events));

    // Requests are answered in the outbox within 3 seconds.
    const QElapsedTimer started = [] {
        QElapsedTimer timer;
        timer.start();
        return timer;
    }();
    // One request has a text as its id and the other a number; each is answered in a file named
    // after its id, "r1.json" and "77.json". The timer was started before both were written, so it
    // covers the whole way.
    writeAtomically(safari("inbox/1717400000000001-A.json"),
                    R"({"type": "request", "id": "r1", "method": "ping"})");
    writeAtomically(safari("inbox/1717400000000002-B.json"),
                    R"({"type": "request", "id": 77, "method": "policy"})");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return readJson(safari("outbox/r1.json")).is_object() &&
                   readJson(safari("outbox/77.json")).is_object();
        },
        3000));
    EXPECT_LT(started.elapsed(), 3000);
    const Json ping = readJson(safari("outbox/r1.json"));
    EXPECT_EQ(ping["ok"], true);
    EXPECT_EQ(ping["id"], "r1");
    const Json answer = readJson(safari("outbox/77.json"));
    EXPECT_EQ(answer["policy"], readJson(safari("policy.json")));

    // A request whose id is no single file name is consumed without an answer; junk is set aside.
    writeAtomically(safari("inbox/1717400000000003-C.json"),
                    R"({"type": "request", "id": "../policy", "method": "ping"})");
    writeAtomically(safari("inbox/1717400000000004-D.json"), "[1, 2");
    QFile junk(safari("inbox/1717400000000004-D.json"));
    // An unreadable message first gets a grace, in case it is still being written. Setting the
    // file's time back by 60 seconds puts it past that grace, so that the test need not wait for
    // it.
    junk.open(QIODevice::ReadWrite);
    junk.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime);
    junk.close();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return QDir(safari("inbox")).entryList({"*.json"}, QDir::Files).isEmpty(); }, waitMs));
    // Exactly one file is set aside, the junk. The request with the bad id was valid JSON and is
    // gone without a trace.
    EXPECT_EQ(QDir(safari("inbox")).entryList({"*.bad-*"}, QDir::Files).size(), 1);
    EXPECT_FALSE(QFile::exists(safari("policy.json.json")));
    // Joined to the outbox's path, the id "../policy" would lead to this very file, and an answer
    // written there would replace the policy.
    EXPECT_TRUE(readJson(safari("policy.json")).is_object());
}

// A connection to the agent that writes what it is told and reads nothing until asked: a QLocalSocket
// would read everything that arrives into its own buffer.
class RawClient {
public:
    // The address starts zeroed and at most its size less one is copied, so the path keeps its
    // closing zero. EXPECT is used because ASSERT returns a value-less return, which a constructor
    // does not allow.
    explicit RawClient(const AgentPaths& paths)
        : m_fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, paths.socket().c_str(), sizeof address.sun_path - 1);
        EXPECT_EQ(::connect(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    }
    // The object owns its descriptor; a copy would close the same number a second time.
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;
    ~RawClient() { ::close(m_fd); }

    // Stops early when the agent closes the connection.
    void write(std::string_view bytes) {
        // send may take only part of the bytes, so the loop goes on with the rest. It blocks while
        // the agent reads nothing, and the test's event loop stands still meanwhile. MSG_NOSIGNAL
        // makes a closed connection an error here, where SIGPIPE would end the test program.
        while (!bytes.empty()) {
            const ssize_t sent = ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (sent <= 0) {
                return;
            }
            bytes.remove_prefix(static_cast<std::size_t>(sent));
        }
    }

    // Reads and drops what arrives until the agent closes the connection or the time is up; the event
    // loop runs meanwhile.
    bool closedByTheAgent(int withinMs = waitMs) {
        std::array<char, 65536> buffer{};
        return QTest::qWaitFor(
            [&] {
                pollfd readable{m_fd, POLLIN, 0};
                // poll with no waiting time says whether recv would return at once, so the lambda
                // never blocks the event loop. A closed connection counts as readable; recv then
                // gives 0, or a negative value on an error, and both are taken as closed.
                while (::poll(&readable, 1, 0) > 0) {
                    if (::recv(m_fd, buffer.data(), buffer.size(), 0) <= 0) {
                        return true;
                    }
                }
                return false;
            },
            withinMs);
    }

    // Reads the frames that arrive until `enough` is satisfied with the last one, the agent closes the
    // connection or the time is up; the event loop runs meanwhile. Every frame read, in order.
    std::vector<Json> readUntil(const std::function<bool(const Json&)>& enough, int withinMs = waitMs) {
        std::vector<Json> frames;
        FrameDecoder decoder;
        std::array<char, 65536> buffer{};
        bool closed = false;
        // The frames read say whether it was enough.
        static_cast<void>(QTest::qWaitFor(
            [&] {
                pollfd readable{m_fd, POLLIN, 0};
                while (!closed && ::poll(&readable, 1, 0) > 0) {
                    const ssize_t got = ::recv(m_fd, buffer.data(), buffer.size(), 0);
                    if (got <= 0) {
                        closed = true;
                        break;
                    }
                    // One read may hold several frames or just a part of a large one, so the
                    // decoder lives as long as the whole wait.
                    decoder.push(std::string_view(buffer.data(), static_cast<std::size_t>(got)),
                                 [&](Json frame) { frames.push_back(std::move(frame)); });
                }
                // Asked only once everything that had arrived is read, and only about the last
                // frame. A frame that would have been enough but was followed by another in the
                // same round does not end the wait.
                return closed || (!frames.empty() && enough(frames.back()));
            },
            withinMs));
        m_closed = closed;
        return frames;
    }
    bool closed() const { return m_closed; }

private:
    int m_fd;
    // Set by readUntil alone; closedByTheAgent gives its answer directly and leaves this as it is.
    bool m_closed = false;
};

// The frame with which an app opens its connection. RawClient adds nothing of its own, so a test
// that wants to be taken for an app must send this first.
const std::string hello = encodeFrameText(R"({"role":"app"})");

// The requests, with ids from 0 to count - 1, stand one behind the other in one string, so a
// client can send them all without waiting for a reply.
std::string getStateRequests(int count) {
    std::string bytes;
    for (int i = 0; i < count; ++i) {
        bytes +=
            encodeFrameText(R"({"jsonrpc":"2.0","id":)" + std::to_string(i) + R"(,"method":"getState"})");
    }
    return bytes;
}

struct HostileClient {
    // Becomes part of the test's name, so it may hold only letters, digits and underscores.
    std::string name;
    std::string bytes;
};

// GoogleTest finds this by the parameter's type. Without it, messages would show the raw bytes of
// the struct.
void PrintTo(const HostileClient& c, std::ostream* out) {
    *out << c.name;
}

class HostileClientTest : public AgentContractTest, public ::testing::WithParamInterface<HostileClient> {};

TEST_P(HostileClientTest, IsDisconnectedAndTheAgentServesOn) {
    AgentClient& client = connect();
    // Answered, so its hello has arrived before the writes below hold up this test's event loop.
    call(client, "getState");
    RawClient raw(paths());
    raw.write(GetParam().bytes);
    // Reading here also drains the replies already sent, which lie ahead of the end of the
    // connection. For the client that sends nothing, the agent has to lose patience by itself
    // within waitMs.
    EXPECT_TRUE(raw.closedByTheAgent());
    EXPECT_TRUE(call(client, "getState").is_object());
}

// The overlong frame's header FF FF FF 7F, lowest byte first, is 2,147,483,647, while a single
// byte follows it. The names given here are used as the tests' names by the lambda at the end.
INSTANTIATE_TEST_SUITE_P(
    Clients, HostileClientTest,
    ::testing::Values(HostileClient{"SaysNoHello", ""},
                      // The 2 GiB that the header announces never come.
                      HostileClient{"AnnouncesAnOverlongFrame", hello + std::string("\xff\xff\xff\x7f{", 5)},
                      // Each reply is a few kilobytes, and nothing is read.
                      HostileClient{"AsksWithoutReading", hello + getStateRequests(20'000)}),
    [](const auto& info) { return info.param.name; });

// A slow app gets the newest state once it reads again, however many changes it missed, and keeps its
// connection: unsent notifications are replaced, not piled up.
TEST_F(AgentContractTest, AConnectionBehindOnNotificationsKeepsOnlyTheNewest) {
    AgentClient& client = connect();
    // The notifications of the renames below fill the socket's buffers many times over: kept, they would
    // pile up until the limit on unread bytes.
    const std::string id = createBigProfile(client);
    RawClient slow(paths());
    slow.write(hello);
    // The hello is taken before the changes begin.
    QTest::qWait(200);
    // With about 50 kB in each state, 120 changes come to some 6 MB of notifications, none of
    // which the slow client reads before the loop is done.
    constexpr int renames = 120;
    for (int i = 1; i <= renames; ++i) {
        call(client, "updateProfile", {{"id", id}, {"patch", {{"name", "Rename " + std::to_string(i)}}}});
    }
    // A notification carries the state in its `params`. The last rename, "Rename 120", is the one
    // that must arrive.
    const auto newest = [&](const Json& frame) {
        const Json* profile = profileIn(frame["params"], id);
        return profile && (*profile)["name"] == "Rename " + std::to_string(renames);
    };
    const std::vector<Json> frames = slow.readUntil(newest);
    EXPECT_FALSE(slow.closed()) << "dropped for notifications alone";
    ASSERT_FALSE(frames.empty());
    EXPECT_TRUE(newest(frames.back()));
    // The client gets what already lay in the socket's buffers and then the newest state. Well
    // under half of the 120 must come; a number close to 120 would mean that each change was
    // queued.
    EXPECT_LT(frames.size(), static_cast<std::size_t>(renames / 2)) << "the missed notifications were kept";
}

TEST_F(AgentContractTest, ClientsThatDoNotReadHoldUpShutdownOnlyBriefly) {
    AgentClient& client = connect();
    // The replies fill the socket buffers at once.
    createBigProfile(client);
    std::vector<std::unique_ptr<RawClient>> stuck;
    // Each client asks for 100 states of about 50 kB, some 5 MB in all, and reads none of it, so
    // the agent is left with unsent replies on five connections.
    for (int i = 0; i < 5; ++i) {
        stuck.push_back(std::make_unique<RawClient>(paths()));
        stuck.back()->write(hello + getStateRequests(100));
    }
    // Once this is answered, the agent has most likely taken every earlier request.
    call(client, "getState");
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(call(client, "shutdown"), true);
    // Both limits count from the same start: the reply to shutdown must come within 1 second, and
    // the process must be gone within 3 although its clients still read nothing.
    EXPECT_LT(timer.elapsed(), 1000);
    ASSERT_TRUE(exited(*m_agent));
    EXPECT_LT(timer.elapsed(), 3000);
}

TEST_F(AgentContractTest, RunningOutOfDescriptorsLeavesTheSocketReachable) {
#ifdef __SANITIZE_ADDRESS__
    // The sanitizers check memory through a pipe, which they cannot open once descriptors run out, and then
    // report errors that are not there.
    GTEST_SKIP() << "not under the sanitizers";
#endif
    m_agent->kill();
    ASSERT_TRUE(exited(*m_agent));
    // The agent may hold 48 descriptors at most, its own files and sockets included, so the 80
    // connections below are more than it can take. The limit is set in the child and does not
    // touch the test itself.
    startAgent([] {
        const rlimit few{48, 48};
        ::setrlimit(RLIMIT_NOFILE, &few);
    });

    std::vector<std::unique_ptr<RawClient>> crowd;
    for (int i = 0; i < 80; ++i) {
        // Connecting succeeds even for those the agent has no descriptor left for: the system
        // keeps them in the socket's queue until they are accepted.
        crowd.push_back(std::make_unique<RawClient>(paths()));
        crowd.back()->write(hello);
    }
    QTest::qWait(300);
    // Closes all 80 at once and so frees the agent's descriptors. It must then accept connections
    // again on the same socket, without a restart.
    crowd.clear();
    EXPECT_TRUE(QFile::exists(QString::fromStdString(paths().socket())));
    AgentClient& client = connect();
    EXPECT_TRUE(call(client, "getState").is_object());
    EXPECT_EQ(m_agent->state(), QProcess::Running);
}

TEST_F(AgentContractTest, LinksInTheSafariFolderAreNotFollowed) {
    // What the links point at: a folder of the user's with an old file, and a project's file.
    const QString documents = m_root.filePath("documents");
    const QString project = m_root.filePath("project");
    ASSERT_TRUE(QDir().mkpath(documents) && QDir().mkpath(project));
    writeAtomically(documents + "/old.json", "{}");
    QFile old(documents + "/old.json");
    ASSERT_TRUE(old.open(QIODevice::ReadWrite));
    // An hour old, so a clean-up of old files in the outbox would take this one too if it followed
    // the link.
    old.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime);
    old.close();
    writeAtomically(project + "/package.json",
                    R"({"type": "events", "events": [{"kind": "ads", "count": 9}]})");
    // Noted before the links are made, to show at the end that the agent did not set its own mode
    // on a folder through a link.
    const auto documentsMode = QFileInfo(documents).permissions();
    const auto projectMode = QFileInfo(project).permissions();
    // `plant` runs while no agent does, so the links are complete when the next one starts and
    // cannot be caught half made.
    const auto restart = [&](const std::function<void()>& plant) {
        m_clients.clear();
        m_agent->kill();
        ASSERT_TRUE(exited(*m_agent));
        plant();
        startAgent();
    };

    // The outbox is a link, and a message in the inbox links to the project's file.
    restart([&] {
        ASSERT_TRUE(QDir(safari("outbox")).removeRecursively());
        ASSERT_TRUE(QFile::link(documents, safari("outbox")));
        // The agent makes the inbox when it first needs it; this test plants a file there first.
        ASSERT_TRUE(QDir().mkpath(safari("inbox")));
        ASSERT_TRUE(QFile::link(project + "/package.json", safari("inbox/1717400000000000-L.json")));
        writeAtomically(safari("inbox/1717400000000001-R.json"),
                        R"({"type": "request", "id": "r1", "method": "ping"})");
    });
    // Empty means that the agent has dealt with both, the link and the real request beside it, so
    // the checks below come after its work and not before.
    EXPECT_TRUE(QTest::qWaitFor([&] { return QDir(safari("inbox")).isEmpty(); }, waitMs));
    // The inbox itself is a link.
    restart([&] {
        ASSERT_TRUE(QDir(safari("inbox")).removeRecursively());
        ASSERT_TRUE(QFile::link(project, safari("inbox")));
    });
    AgentClient& client = connect();
    // The project's file would add 9 ads. A count of 0 shows that it was read neither through the
    // link in the inbox nor through the inbox that is itself a link.
    EXPECT_EQ(call(client, "getState")["today"]["ads"], 0);

    EXPECT_TRUE(QFile::exists(documents + "/old.json"));
    // The answer to "r1" would lie here if the agent had written it through the linked outbox.
    EXPECT_FALSE(QFile::exists(documents + "/r1.json"));
    EXPECT_EQ(QFileInfo(documents).permissions(), documentsMode);
    EXPECT_TRUE(QFile::exists(project + "/package.json"));
    EXPECT_EQ(QFileInfo(project).permissions(), projectMode);
}

// Nothing polls the folder: a message that does not parse yet is looked at again when its grace ends.
TEST_F(AgentContractTest, AnUnreadableMessageIsSetAsideWhenItsGraceEnds) {
    AgentClient& client = connect();
    call(client, "getState");
    // The file keeps its fresh time, unlike the junk in ExchangesFilesWithSafari, so the grace
    // really has to run out while the test waits.
    writeAtomically(safari("inbox/1717400000000009-X.json"), "[1, 2");
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return QDir(safari("inbox")).entryList({"*.bad-*"}, QDir::Files).size() == 1; }, waitMs));
    EXPECT_FALSE(QFile::exists(safari("inbox/1717400000000009-X.json")));
}

class HostileHeartbeatTest : public AgentContractTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(HostileHeartbeatTest, LeavesSafariUnprotected) {
    AgentClient& client = connect();
    writeAtomically(dataDir() + "/browsers.json",
                    R"({"browsers": [{"id": "safari", "name": "Safari", "running": true}]})");
    // The parameter is pasted in as text, so the agent's parser gets the number just as it is
    // spelled. The values include both ends of the 64-bit integer range and floating-point numbers
    // far beyond it.
    writeAtomically(safari("heartbeat.json"), R"({"at": )" + GetParam() + "}");
    // A later change of the browsers file shows that the agent has read both files meanwhile.
    QTest::qWait(300);
    writeAtomically(dataDir() + "/browsers.json",
                    R"({"browsers": [{"id": "safari", "name": "Safari 2", "running": true}]})");
    ASSERT_TRUE(waitForState(
        client, [](const Json& state) { return browserIn(state, "safari")["name"] == "Safari 2"; }));
    // Asked for anew, so the answer is the agent's present view and not the state that came with
    // the change of name.
    const Json browser = browserIn(call(client, "getState"), "safari");
    EXPECT_EQ(browser["connected"], false);
    EXPECT_NE(browser["status"], "protected");
}

INSTANTIATE_TEST_SUITE_P(Times, HostileHeartbeatTest,
                         ::testing::Values("-9223372036854775808", "9223372036854775807", "1e300", "-1e300",
                                           "253402300800000"));

// Deep enough to overflow the stack of any code that walks the tree recursively.
std::string deeplyNested() {
    // 100,000 opening brackets and as many closing ones, 200,000 characters of valid JSON: only
    // the depth is unusual.
    constexpr std::size_t depth = 100'000;
    return std::string(depth, '[') + std::string(depth, ']');
}

TEST_F(AgentContractTest, DeeplyNestedFramesCloseTheirConnectionAndTheAgentServesOn) {
    AgentClient& client = connect();
    const std::string hello = encodeFrameText(R"({"role":"app"})");
    // The nesting sits inside an otherwise valid request. The member "b" after it makes the parser
    // add to an object that already holds the deep value.
    const std::string deepParams =
        R"({"jsonrpc":"2.0","id":1,"method":"getState","params":{"a":)" + deeplyNested() + R"(,"b":1}})";
    // Before the hello, and as a request after it.
    for (const std::string& bytes : {encodeFrameText(deeplyNested()), hello + encodeFrameText(deepParams)}) {
        QLocalSocket raw;
        raw.connectToServer(QString::fromStdString(paths().socket()));
        ASSERT_TRUE(raw.waitForConnected(waitMs));
        raw.write(bytes.data(), static_cast<qint64>(bytes.size()));
        raw.flush();
        EXPECT_TRUE(QTest::qWaitFor([&] { return raw.state() == QLocalSocket::UnconnectedState; }, waitMs));
    }
    // Losing the connection is right, but a crash of the agent would look the same from the
    // client's side, so the process is checked as well.
    EXPECT_EQ(m_agent->state(), QProcess::Running);
    EXPECT_TRUE(call(client, "getState").is_object());
}

struct DamagedState {
    std::string name;
    std::string content;
};

void PrintTo(const DamagedState& c, std::ostream* out) {
    *out << c.name;
}

class DamagedStateTest : public AgentContractTest, public ::testing::WithParamInterface<DamagedState> {};

TEST_P(DamagedStateTest, IsSetAsideAtStart) {
    AgentClient& client = connect();
    call(client, "createProfile", {{"name", "Lost"}});
    // The agent has to be gone before its file is replaced; a running one could write its own
    // state over the damaged content.
    call(client, "shutdown");
    ASSERT_TRUE(exited(*m_agent));
    writeAtomically(dataDir() + "/agent-data/state.json", GetParam().content);

    startAgent();
    AgentClient& again = connect();
    // The agent starts without profiles, so the one named "Lost" is not in its state, but the
    // damaged file is kept under a new name for whoever wants to look into it.
    EXPECT_TRUE(call(again, "getState")["profiles"].empty());
    EXPECT_EQ(QDir(dataDir() + "/agent-data").entryList({"state.json.bad-*"}).size(), 1);
    QFile log(dataDir() + "/agent.log");
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains("is damaged"));
}

// The members after the deep schedule make the parser's object grow, which once copied the schedule.
INSTANTIATE_TEST_SUITE_P(Contents, DamagedStateTest,
                         ::testing::Values(DamagedState{"NotJson", "\xff\xfe not json"},
                                           DamagedState{"DeepSchedule", R"({"profiles":[{"schedule":)" +
                                                                            deeplyNested() +
                                                                            R"(,"id":"p","name":"Deep"}]})"}),
                         [](const auto& info) { return info.param.name; });

class InterruptedSaveTest : public AgentContractTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(InterruptedSaveTest, WhatItLeftIsRemovedAtStartAndASetAsideStateIsKept) {
    m_agent->kill();
    ASSERT_TRUE(exited(*m_agent));
    const QString leftover = dataDir() + "/agent-data/" + GetParam();
    // Begins with "state.json." just like the leftovers, so the clean-up must tell the two kinds
    // apart by what follows.
    const QString setAside = dataDir() + "/agent-data/state.json.bad-20240603-101500-000";
    writeAtomically(leftover, R"({"profiles": [)");
    writeAtomically(setAside, "kept for the user");
    startAgent();
    EXPECT_FALSE(QFile::exists(leftover));
    EXPECT_TRUE(QFile::exists(setAside));
    // The state file is there after a start although no client has changed anything.
    EXPECT_TRUE(QFile::exists(dataDir() + "/agent-data/state.json"));
}

// The names of the shared atomic write, and those of earlier agents.
INSTANTIATE_TEST_SUITE_P(Names, InterruptedSaveTest,
                         ::testing::Values("state.json.Ab12Cd", "state.json.Ab12Cd.tmp"));

TEST(AgentCommandLine, AnUnusableDataDirectoryIsReportedWithWhatFailed) {
    const testing::TempDataDir root;
    // A plain file where a folder is needed: nothing can be created below it, whoever runs the
    // test.
    QFile file(root.path() + "/file");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // Even root cannot change the mode of a process's folder.
    for (const auto& [directory, problem] : {std::pair{root.path() + "/file/data", "it can't be created"},
                                             std::pair{QString("/proc/1"), "its mode can't be set to 700"}}) {
        QProcess agent;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("VESKO_DATA_DIR", directory);
        agent.setProcessEnvironment(environment);
        agent.start(VESKO_AGENT_BINARY, {"serve"});
        // No shutdown is sent and none is needed: the agent has to give up by itself, with exit
        // code 1 and the reason on its error output.
        ASSERT_TRUE(agent.waitForFinished(waitMs));
        EXPECT_EQ(agent.exitCode(), 1);
        EXPECT_TRUE(agent.readAllStandardError().contains(problem)) << problem;
    }
}

TEST(AgentCommandLine, HelpVersionAndUnknownCommands) {
    QProcess help;
    help.start(VESKO_AGENT_BINARY, {"--help"});
    ASSERT_TRUE(help.waitForFinished(waitMs));
    EXPECT_EQ(help.exitCode(), 0);
    const QByteArray text = help.readAllStandardOutput();
    EXPECT_TRUE(text.contains("serve") && text.contains("install")) << text.toStdString();

    QProcess version;
    version.start(VESKO_AGENT_BINARY, {"--version"});
    ASSERT_TRUE(version.waitForFinished(waitMs));
    EXPECT_EQ(version.exitCode(), 0);
    EXPECT_TRUE(version.readAllStandardOutput().contains("1.0.0"));

    // A command that does not exist exits with 2, apart from the 1 of an agent that could not
    // start. Its message goes to the error output, while the help and the version that were asked
    // for go to standard output.
    QProcess unknown;
    unknown.start(VESKO_AGENT_BINARY, {"dance"});
    ASSERT_TRUE(unknown.waitForFinished(waitMs));
    EXPECT_EQ(unknown.exitCode(), 2);
    EXPECT_TRUE(unknown.readAllStandardError().contains("unknown command"));
}

} // namespace
} // namespace vesko

#include "agent_contract_test.moc"
