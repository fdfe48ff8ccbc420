#include "agent/agent_service.h"
#include "agent/linux_browser_world.h"
#include "vesko_core/json.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
#include <gtest/gtest.h>
#include <unistd.h>

namespace vesko::agent {
namespace {

// No process has a pid above the kernel's limit of 2^22, so the fake /proc tree names nobody real.
constexpr pid_t fakePid = 4'194'400;
constexpr int noticeMs = 3000;

const BrowserFacts& facts(const std::vector<BrowserFacts>& browsers, const std::string& id) {
    for (const BrowserFacts& browser : browsers) {
        if (browser.id == id) {
            return browser;
        }
    }
    throw std::runtime_error("no browser " + id);
}

// A temporary system root holding fake browser programs, and a temporary home.
class BrowserRoot {
public:
    BrowserRoot() { QDir().mkpath(home()); }

    QString root() const { return m_dir.filePath("root"); }
    QString home() const { return m_dir.filePath("home"); }
    QString path(const QString& name) const { return m_dir.filePath(name); }
    BrowserTable table() const { return linuxBrowserTable(root(), home()); }

    // A copy of a small system program at the browser path.
    QString install(const QString& systemPath, const QString& program = "/bin/sleep") const {
        const QString target = root() + systemPath;
        QDir().mkpath(QFileInfo(target).absolutePath());
        QFile::copy(program, target);
        return target;
    }

private:
    QTemporaryDir m_dir;
};

// A fake /proc tree: each process a folder with "stat" and an "exe" link.
class FakeProc {
public:
    explicit FakeProc(QString root)
        : m_root(std::move(root)) {}

    void add(pid_t pid, pid_t parent, const QString& exe, std::optional<uid_t> uid = std::nullopt) const {
        const QString folder = m_root + "/" + QString::number(pid);
        QDir().mkpath(folder);
        QFile stat(folder + "/stat");
        stat.open(QIODevice::WriteOnly);
        // Field 22 is the start time; the name holds a space and a parenthesis, as names may.
        stat.write(QStringLiteral("%1 (we (b) S %2 %1 %1 0 -1 4194560 0 0 0 0 0 0 0 0 20 0 1 0 777 0 0\n")
                       .arg(pid)
                       .arg(parent)
                       .toUtf8());
        stat.close();
        QFile::link(exe, folder + "/exe");
        if (uid) {
            EXPECT_EQ(::lchown(QFile::encodeName(folder).constData(), *uid, *uid), 0);
        }
    }

private:
    QString m_root;
};

TEST(LinuxBrowserWorld, SeesInstalledAndRunningBrowsersOfThisUserInTheProcTree) {
    BrowserRoot root;
    const QString chromium = root.install("/usr/lib/chromium/chromium");
    root.install("/usr/bin/google-chrome"); // a launcher alone means installed
    root.install("/usr/bin/epiphany-browser");
    const QString procRoot = root.path("proc");
    FakeProc proc(procRoot);
    proc.add(fakePid, 1, chromium);
    proc.add(fakePid + 1, fakePid, chromium);
    // Only the superuser can give a folder of the tree to another user.
    const bool asRoot = ::getuid() == 0;
    if (asRoot) {
        proc.add(fakePid + 2, 1, root.root() + "/usr/bin/epiphany-browser", 4321);
    }
    proc.add(fakePid + 3, 1, "/usr/bin/true");

    LinuxBrowserWorld world(LinuxBrowserWorldOptions{.table = root.table(), .procRoot = procRoot});
    const auto browsers = *world.browsers();
    EXPECT_TRUE(facts(browsers, "chromium").installed);
    EXPECT_TRUE(facts(browsers, "chromium").running);
    EXPECT_EQ(facts(browsers, "chromium").name, "Chromium");
    EXPECT_EQ(facts(browsers, "chromium").hostRegistered, false);
    EXPECT_TRUE(facts(browsers, "chrome").installed);
    EXPECT_FALSE(facts(browsers, "chrome").running);
    EXPECT_FALSE(facts(browsers, "firefox").installed);
    // Another user's browser does not count.
    EXPECT_TRUE(facts(browsers, "epiphany").installed);
    EXPECT_FALSE(facts(browsers, "epiphany").running);
    EXPECT_FALSE(facts(browsers, "epiphany").supported);
    EXPECT_EQ(facts(browsers, "epiphany").hostRegistered, std::nullopt);
}

TEST(LinuxBrowserWorld, TellsANativeHostsBrowserByItsParentsProgram) {
    BrowserRoot root;
    const QString chromium = root.install("/usr/lib/chromium/chromium");
    const QString procRoot = root.path("proc");
    FakeProc proc(procRoot);
    proc.add(fakePid, 1, chromium);
    proc.add(fakePid + 1, fakePid, "/usr/bin/vesko-native-host");
    proc.add(fakePid + 2, 1, "/usr/bin/python3");
    proc.add(fakePid + 3, fakePid + 2, "/usr/bin/vesko-native-host");
    const bool asRoot = ::getuid() == 0;
    if (asRoot) {
        proc.add(fakePid + 4, 1, chromium, 4321);
        proc.add(fakePid + 5, fakePid + 4, "/usr/bin/vesko-native-host");
    }
    const BrowserTable table = root.table();
    const QHash<QString, int> executables = executableIndex(table);
    QString problem;
    const auto browser = browserOfChild(procRoot, executables, fakePid + 1, ::getuid(), &problem);
    ASSERT_TRUE(browser);
    EXPECT_EQ(table[static_cast<std::size_t>(*browser)].id, "chromium");
    EXPECT_FALSE(browserOfChild(procRoot, executables, fakePid + 3, ::getuid(), &problem));
    EXPECT_TRUE(problem.contains("/usr/bin/python3")) << problem.toStdString();
    if (asRoot) {
        EXPECT_FALSE(browserOfChild(procRoot, executables, fakePid + 5, ::getuid(), &problem));
        EXPECT_TRUE(problem.contains("another user")) << problem.toStdString();
    }
    EXPECT_FALSE(browserOfChild(procRoot, executables, fakePid + 9, ::getuid(), &problem));
}

// Real child processes of the test, running copies of small programs at browser paths.
class RealBrowserTest : public ::testing::Test {
protected:
    LinuxBrowserWorld& world(int killAfterMs = 5000) {
        m_world = std::make_unique<LinuxBrowserWorld>(
            LinuxBrowserWorldOptions{.table = m_root.table(), .killAfterMs = killAfterMs});
        m_world->start();
        return *m_world;
    }

    QProcess& run(const QString& program, const QStringList& arguments) {
        m_processes.push_back(std::make_unique<QProcess>());
        m_processes.back()->start(program, arguments);
        EXPECT_TRUE(m_processes.back()->waitForStarted());
        return *m_processes.back();
    }

    bool running(const std::string& id) { return facts(*m_world->browsers(), id).running; }
    bool becomes(const std::string& id, bool state) {
        return QTest::qWaitFor([&] { return running(id) == state; }, noticeMs);
    }

    void TearDown() override {
        for (auto& process : m_processes) {
            process->kill();
            process->waitForFinished();
        }
    }

    BrowserRoot m_root;
    std::unique_ptr<LinuxBrowserWorld> m_world;
    std::vector<std::unique_ptr<QProcess>> m_processes;
};

TEST_F(RealBrowserTest, NoticesAStartAndAnExitWithoutWaitingForTheSlowRescan) {
    static_assert(LinuxBrowserWorld::slowRescanMs > 10 * noticeMs);
    const QString chrome = m_root.install("/opt/google/chrome/chrome");
    LinuxBrowserWorld& browsers = world();
    QSignalSpy changed(&browsers, &BrowserWorld::changed);
    EXPECT_FALSE(running("chrome"));

    QProcess& process = run(chrome, {"60"});
    ASSERT_TRUE(becomes("chrome", true));
    EXPECT_GE(changed.count(), 1);
    process.kill();
    ASSERT_TRUE(becomes("chrome", false));
    EXPECT_GE(changed.count(), 2);
}

TEST_F(RealBrowserTest, ABrowserSeenBeforeTheStartIsWatchedForItsExit) {
    const QString chrome = m_root.install("/opt/google/chrome/chrome");
    QProcess& process = run(chrome, {"60"});
    LinuxBrowserWorld browsers(LinuxBrowserWorldOptions{.table = m_root.table()});
    // The agent reads its browsers once before it starts watching.
    ASSERT_TRUE(QTest::qWaitFor([&] { return facts(*browsers.browsers(), "chrome").running; }, noticeMs));
    browsers.start();
    process.kill();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !facts(*browsers.browsers(), "chrome").running; }, noticeMs));
}

TEST_F(RealBrowserTest, TheGuardsCountdownEndsTheBrowser) {
    const QString chrome = m_root.install("/opt/google/chrome/chrome");
    QProcess& process = run(chrome, {"60"});
    QTemporaryDir data;
    std::int64_t now = 1'700'000'000'000;
    AgentService service(AgentServiceOptions{
        .dataDir = data.path(),
        .clock = AgentClock{[&] { return now; }, QTimeZone::utc()},
        .agentVersion = "test",
        .browserClosingMs = 1000,
        .world = std::make_shared<LinuxBrowserWorld>(LinuxBrowserWorldOptions{.table = m_root.table()}),
    });
    service.load();
    const auto entry = [&] {
        const Json state = service.stateDocument(now);
        for (const Json& browser : state["browsers"]) {
            if (browser["id"] == "chrome") {
                return browser;
            }
        }
        return Json();
    };
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            service.reloadBrowsers();
            return entry()["status"] == "needsExtension";
        },
        noticeMs));
    const std::int64_t deadline = entry()["deadline"];
    now = deadline;
    service.advance(now);
    EXPECT_EQ(entry()["status"], "closing");
    EXPECT_EQ(process.state(), QProcess::Running);
    now += 1000;
    service.advance(now);
    EXPECT_EQ(entry()["status"], "closedWithoutExtension");
    EXPECT_EQ(entry()["running"], false);
    EXPECT_TRUE(QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, noticeMs));
    service.reloadBrowsers();
    EXPECT_EQ(entry()["status"], "closedWithoutExtension");
}

struct Stubbornness {
    const char* name;
    const char* program;
    QStringList arguments;
};

class ClosingTest : public RealBrowserTest, public ::testing::WithParamInterface<Stubbornness> {};

TEST_P(ClosingTest, EndsTheBrowserAndStopsCountingItAtOnce) {
    const QString chromium = m_root.install("/usr/lib/chromium/chromium", GetParam().program);
    LinuxBrowserWorld& browsers = world(300);
    QProcess& process = run(chromium, GetParam().arguments);
    ASSERT_TRUE(becomes("chromium", true));
    browsers.close("chromium");
    EXPECT_FALSE(running("chromium"));
    // The event loop runs meanwhile: the SIGKILL comes from a timer.
    EXPECT_TRUE(QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, noticeMs));
    // Its end is no new start.
    QTest::qWait(2 * LinuxBrowserWorld::rescanDelayMs);
    EXPECT_FALSE(running("chromium"));
}

INSTANTIATE_TEST_SUITE_P(Browsers, ClosingTest,
                         ::testing::Values(Stubbornness{"EndsOnTerm", "/bin/sleep", {"60"}},
                                           Stubbornness{"IgnoresTerm",
                                                        "/bin/sh",
                                                        {"-c", "trap '' TERM; while :; do sleep 1; done"}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RealBrowserTest, LeavesAloneAProcessThatRunsAnotherProgramNowOrIsGone) {
    const QString chromium = m_root.install("/usr/lib/chromium/chromium", "/bin/sh");
    const QString chrome = m_root.install("/opt/google/chrome/chrome");
    LinuxBrowserWorld& browsers = world(300);
    // Seen as Chromium, then the same process becomes another program.
    QProcess& changing = run(chromium, {"-c", "sleep 0.5; exec /bin/sleep 60"});
    ASSERT_TRUE(becomes("chromium", true));
    QTest::qWait(1000);
    browsers.close("chromium");
    QTest::qWait(1000);
    EXPECT_EQ(changing.state(), QProcess::Running);

    // Gone between the scan and the signal.
    QProcess& gone = run(chrome, {"60"});
    ASSERT_TRUE(becomes("chrome", true));
    gone.kill();
    gone.waitForFinished();
    browsers.close("chrome");
    EXPECT_FALSE(running("chrome"));
}

class ManifestTest : public ::testing::Test {
protected:
    ManifestTest() {
        m_root.install("/usr/lib/chromium/chromium");
        m_root.install("/usr/lib/firefox-esr/firefox-esr");
        m_host = m_root.install("/bin/vesko-native-host", "/bin/true");
    }

    std::unique_ptr<LinuxBrowserWorld> world() const {
        return std::make_unique<LinuxBrowserWorld>(LinuxBrowserWorldOptions{
            .table = m_root.table(),
            .hostProgram = m_host,
            .chromiumExtensionIds = {"abcdefghijklmnopabcdefghijklmnop", "ponmlkjihgfedcbaponmlkjihgfedcba"},
            .firefoxExtensionId = "extension@vesko.test",
        });
    }

    QString chromiumManifest() const {
        return m_root.home() + "/.config/chromium/NativeMessagingHosts/com.vesko.native_host.json";
    }
    QString firefoxManifest() const {
        return m_root.home() + "/.mozilla/native-messaging-hosts/com.vesko.native_host.json";
    }
    static Json read(const QString& path) {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        return parseJson(file.readAll().toStdString());
    }

    BrowserRoot m_root;
    QString m_host;
};

TEST_F(ManifestTest, ConnectWritesAPrivateManifestForEachInstalledSupportedBrowser) {
    auto browsers = world();
    EXPECT_EQ(facts(*browsers->browsers(), "chromium").hostRegistered, false);
    browsers->registerHosts();

    EXPECT_EQ(read(chromiumManifest()), Json::parse(QStringLiteral(R"({
        "name": "com.vesko.native_host", "description": "Vesko: connects the Vesko extension to the Vesko app",
        "path": "%1", "type": "stdio",
        "allowed_origins": ["chrome-extension://abcdefghijklmnopabcdefghijklmnop/",
                            "chrome-extension://ponmlkjihgfedcbaponmlkjihgfedcba/"]})")
                                                        .arg(m_host)
                                                        .toStdString()));
    EXPECT_EQ(read(firefoxManifest())["allowed_extensions"], Json::parse(R"(["extension@vesko.test"])"));
    EXPECT_EQ(QFile::permissions(chromiumManifest()),
              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    // Chrome is not installed: nothing is written for it.
    EXPECT_FALSE(QFileInfo::exists(m_root.home() + "/.config/google-chrome"));
    const auto after = *browsers->browsers();
    EXPECT_EQ(facts(after, "chromium").hostRegistered, true);
    EXPECT_EQ(facts(after, "firefox").hostRegistered, true);
    EXPECT_EQ(facts(after, "chrome").hostRegistered, false);

    // Registered only while the manifest is there and its host exists.
    QFile::remove(firefoxManifest());
    QFile::remove(m_host);
    browsers->rescan();
    EXPECT_EQ(facts(*browsers->browsers(), "firefox").hostRegistered, false);
    EXPECT_EQ(facts(*browsers->browsers(), "chromium").hostRegistered, false);
}

TEST_F(ManifestTest, AManifestRemovedWhileTheAgentRunsIsNoticed) {
    auto browsers = world();
    browsers->start();
    browsers->registerHosts();
    ASSERT_EQ(facts(*browsers->browsers(), "chromium").hostRegistered, true);
    QFile::remove(chromiumManifest());
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return facts(*browsers->browsers(), "chromium").hostRegistered == false; }, noticeMs));
}

TEST_F(ManifestTest, RefusesAFolderOrManifestThatIsALinkAndConnectsTheOthers) {
    const QString elsewhere = m_root.path("elsewhere");
    QDir().mkpath(elsewhere);
    QDir().mkpath(m_root.home() + "/.config/chromium");
    QFile::link(elsewhere, m_root.home() + "/.config/chromium/NativeMessagingHosts");
    auto browsers = world();
    try {
        browsers->registerHosts();
        FAIL() << "a linked folder was used";
    } catch (const MethodError& error) {
        EXPECT_EQ(std::string(error.what()), "Vesko couldn't connect Chromium. The agent's log says why.");
    }
    EXPECT_TRUE(QDir(elsewhere).isEmpty());
    EXPECT_TRUE(QFileInfo::exists(firefoxManifest()));

    QFile::remove(firefoxManifest());
    QFile::link(m_root.path("target.json"), firefoxManifest());
    EXPECT_THROW(browsers->registerHosts(), MethodError);
    EXPECT_FALSE(QFileInfo::exists(m_root.path("target.json")));
}

TEST_F(ManifestTest, WithoutItsHostProgramConnectWritesNothing) {
    QFile::remove(m_host);
    auto browsers = world();
    EXPECT_THROW(browsers->registerHosts(), MethodError);
    EXPECT_FALSE(QFileInfo::exists(chromiumManifest()));
}

} // namespace
} // namespace vesko::agent
