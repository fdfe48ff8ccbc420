/*
 * Drives the launcher through installing, replacing, starting and connecting to the agent. It
 * compares the bundled files with the installed ones, asks a running outdated agent to shut down,
 * puts new copies in place by way of a ".new" file, and tries the socket until its tries run out.
 * Commands go to a fake runner, whose hook can create a fake peer on the socket to play an agent
 * coming up. The later fixture keeps that runner but has the hook start the real agent binary as a
 * child process.
 */
#include "tests/support/fake_agent_peer.h"
#include "tests/support/fake_platform.h"
#include "tests/support/files.h"
#include "tests/support/manual_clock.h"
#include "tests/support/run_task.h"
#include "tests/support/temp_dir.h"
#include "vesko_core/agent_errors.h"
#include "vesko_desktop/agent/agent_controller.h"
#include "vesko_desktop/agent/agent_launcher.h"
#include "vesko_desktop/platform/clock.h"
#include "vesko_desktop/platform/user_service.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

namespace vesko {
namespace {

using namespace std::chrono_literals;
using testing::FakeAgentPeer;
using testing::FakeAssetBundle;
using testing::FakeCommandRunner;
using testing::FakeEnvironment;
using testing::readFile;
using testing::runTask;
using testing::TempDataDir;
using testing::writeFile;

// A launcher on a temporary home and data directory, with every outside program faked.
class AgentLauncherTest : public ::testing::Test {
protected:
    void SetUp() override {
        environment.variables["HOME"] = home.path();
        userService = std::make_unique<SystemdUserService>(runner, environment);
        runner.onRun = [this](const FakeCommandRunner::Command& command) {
            if (command.program == "chmod") {
                // The faked chmod really sets the mode, 755 whatever the first argument says,
                // because tests check that installed files are executable and the real agent is
                // run from its installed path.
                QFile::setPermissions(command.arguments.at(1), QFile::ReadOwner | QFile::WriteOwner |
                                                                   QFile::ExeOwner | QFile::ReadGroup |
                                                                   QFile::ExeGroup | QFile::ReadOther |
                                                                   QFile::ExeOther);
            }
            if (onRun) {
                onRun(command);
            }
            return CommandResult{};
        };
        // Detached starts reach the same hook as commands that are waited for; a test tells them
        // apart by the command's detached flag.
        runner.onStartDetached = [this](const FakeCommandRunner::Command& command) {
            if (onRun) {
                onRun(command);
            }
        };
    }

    // Five quick tries by default; a real agent needs a few hundred milliseconds to come up.
    std::unique_ptr<AgentLauncher> makeLauncher(bool developmentMode, int startTries = 5) {
        // The last two timings limit the wait for the reply to "shutdown" and then the wait for
        // the old agent to close the connection. They run on the system clock here, so they are
        // real milliseconds.
        return std::make_unique<AgentLauncher>(
            data.paths(), developmentMode,
            AgentLauncher::Services{assets, runner, *userService, systemClock()},
            LauncherTimings{startTries, 10ms, 2000ms, 2000ms});
    }

    QString executable() const { return QString::fromStdString(data.paths().agentExecutable()); }
    QString socket() const { return QString::fromStdString(data.paths().socket()); }

    // A fake agent that starts listening when the launcher starts the agent.
    void startPeerOnLaunch() {
        onRun = [this](const FakeCommandRunner::Command& command) {
            // The hook sees chmod as well, which must not bring up a peer: only running the agent
            // itself or systemctl counts as a start.
            if (command.program == executable() || command.program.startsWith("systemctl")) {
                peer = std::make_unique<FakeAgentPeer>(socket());
            }
        };
    }

    // Members are destroyed in reverse order, so the peer goes before the data directory that its
    // socket lies in, and the user service before the runner and environment it was built on.
    TempDataDir data;
    TempDataDir home;
    FakeEnvironment environment;
    FakeAssetBundle assets;
    FakeCommandRunner runner;
    std::unique_ptr<UserServiceManager> userService;
    std::function<void(const FakeCommandRunner::Command&)> onRun;
    std::unique_ptr<FakeAgentPeer> peer;
};

// Larger than a piece of the comparison, so that every piece is looked at.
QByteArray largeAgent(char last) {
    // Agents made with different last characters have the same size, 300 * 1024 + 1 = 307201
    // bytes, so comparing sizes can't tell them apart.
    return QByteArray(300 * 1024, 'a') + last;
}

TEST_F(AgentLauncherTest, IdenticalInstalledAgentIsLeftAlone) {
    assets.assets[agentAssetName()] = largeAgent('1');
    writeFile(executable(), largeAgent('1'));
    // The content alone wouldn't show a rewrite with the same bytes; the modification time does.
    const auto modified = QFileInfo(executable()).lastModified();
    // Already listening, so the launcher has no reason to start anything and the list of commands
    // can be expected to stay empty.
    peer = std::make_unique<FakeAgentPeer>(socket());

    auto client = runTask(makeLauncher(false)->connect());
    ASSERT_TRUE(peer->waitForReceived(2));
    EXPECT_TRUE(runner.commands.empty());
    EXPECT_EQ(QFileInfo(executable()).lastModified(), modified);
    EXPECT_FALSE(QFileInfo::exists(executable() + ".new"));
    // The only request is the browser registration; no "shutdown".
    ASSERT_EQ(peer->received().size(), 2u);
    EXPECT_EQ(peer->received()[1]["method"], "registerBrowsers");
}

// An outdated agent that neither answers "shutdown" nor leaves: the launcher waits out both limits,
// closes that connection itself and goes on with the one that answers.
TEST_F(AgentLauncherTest, OutdatedAgentIgnoringShutdownIsWaitedForThenLeft) {
    assets.assets[agentAssetName()] = "agent build 2";
    writeFile(executable(), "agent build 1");
    peer = std::make_unique<FakeAgentPeer>(socket());
    std::vector<std::string> requests;
    peer->autoReply = [&](const Json& request) -> std::optional<Json> {
        // The hello doesn't reach autoReply, so the first entry is the "shutdown".
        requests.push_back(request["method"]);
        return std::nullopt;
    };
    testing::ManualClock clock;
    AgentLauncher launcher(data.paths(), false, AgentLauncher::Services{assets, runner, *userService, clock},
                           LauncherTimings{5, 10ms, 150ms, 100ms});
    // Deadlines count from the clock's start: 150 ms for the reply, then 150 + 100 = 250 ms for
    // the close. Waiting until a deadline shows up makes sure that the launcher has begun that
    // wait; advancing earlier would shift the deadline.
    const auto waitsUntil = [&](std::chrono::milliseconds deadline) {
        return QTest::qWaitFor([&] { return clock.nextDeadline() == deadline; }, 2000);
    };

    // The task starts running here and continues whenever the event loop runs, so the test can
    // move the clock between its steps.
    auto connecting = launcher.connect();
    ASSERT_TRUE(QTest::qWaitFor([&] { return requests.size() == 1; }, 2000));
    ASSERT_TRUE(waitsUntil(150ms)) << "150 ms for the reply";
    clock.advance(150ms);
    ASSERT_TRUE(waitsUntil(250ms)) << "then 100 ms for the close";
    // Brings the clock to 249 ms, one short of the second limit.
    clock.advance(99ms);
    QTest::qWait(30); // time for a close that must not come yet
    EXPECT_EQ(peer->disconnections(), 0);
    clock.advance(1ms);
    EXPECT_TRUE(peer->waitForDisconnections(1, 100)) << "the launcher closed the connection itself";
    // The clock stands still from here on, so the launcher must finish without another timed wait.
    // It can, because the same peer is still listening and takes the new connection.
    auto client = runTask(std::move(connecting));
    EXPECT_EQ(readFile(executable()), "agent build 2");
    EXPECT_FALSE(client->isClosed());
    ASSERT_TRUE(QTest::qWaitFor([&] { return requests.size() == 2; }, 2000));
    EXPECT_EQ(requests, (std::vector<std::string>{"shutdown", "registerBrowsers"}));
}

TEST_F(AgentLauncherTest, AnInstalledAgentDifferingOnlyInItsLastByteIsReplaced) {
    assets.assets[agentAssetName()] = largeAgent('2');
    writeFile(executable(), largeAgent('1'));
    // No agent is running at first, so this is a replacement without a "shutdown"; the peer
    // appears when the launcher starts the new copy.
    startPeerOnLaunch();
    auto client = runTask(makeLauncher(false)->connect());
    EXPECT_EQ(readFile(executable()), largeAgent('2'));
}

TEST_F(AgentLauncherTest, DevelopmentModeStartsWithServeAndRegistersNoBrowsers) {
    assets.assets[agentAssetName()] = "agent build 1";
    onRun = [this](const FakeCommandRunner::Command& command) {
        // Development mode starts the agent as a detached process instead of installing a service.
        // The chmod before it isn't detached and is passed over.
        if (command.detached) {
            peer = std::make_unique<FakeAgentPeer>(socket());
        }
    };
    auto client = runTask(makeLauncher(true)->connect());
    // The mode is set on the ".new" file, before the copy takes its final name, so the agent is
    // already executable when it appears there.
    EXPECT_EQ(runner.commandLines(),
              QStringList({"chmod 755 " + executable() + ".new",
                           QString::fromStdString(data.paths().dataDir) + "/bin/vesko-agent serve"}));
    EXPECT_TRUE(runner.commands.back().detached);
    EXPECT_EQ(readFile(executable()), "agent build 1");
    // Time for a registration that must not come.
    QTest::qWait(30);
    EXPECT_EQ(peer->received().size(), 1u); // the hello only
}

// The native-messaging host goes beside the agent, where the agent's manifests name it, and is replaced
// only when the app's copy differs.
TEST_F(AgentLauncherTest, TheNativeHostIsInstalledBesideTheAgent) {
    const QString host = QString::fromStdString(data.paths().dataDir) + "/bin/vesko-native-host";
    assets.assets[agentAssetName()] = "agent build 1";
    assets.assets[nativeHostAssetName()] = "host build 1";
    // Identical to the asset, so the host is the only file left to install and its chmod the only
    // command.
    writeFile(executable(), "agent build 1");
    peer = std::make_unique<FakeAgentPeer>(socket());
    auto first = runTask(makeLauncher(true)->connect());
    EXPECT_EQ(runner.commandLines(), QStringList{"chmod 755 " + host + ".new"});
    EXPECT_EQ(readFile(host), "host build 1");
    EXPECT_TRUE(QFileInfo(host).isExecutable());

    runner.commands.clear();
    // A new launcher, which knows nothing of the first connect: it is the comparison of the files
    // that spares the second installation.
    auto second = runTask(makeLauncher(true)->connect());
    EXPECT_TRUE(runner.commands.empty());
    EXPECT_EQ(readFile(host), "host build 1");
}

TEST_F(AgentLauncherTest, FirstStartInstallsThenTheServiceIsStartedByName) {
    assets.assets[agentAssetName()] = "agent build 1";
    startPeerOnLaunch();
    // One launcher serves both connects, because it remembers within a run that it has already
    // dealt with the installation.
    auto launcher = makeLauncher(false);
    auto first = runTask(launcher->connect());
    // There is no unit file yet, so the agent is run with "install" instead of being started
    // through systemctl.
    EXPECT_EQ(runner.commandLines().last(), executable() + " install");

    // The agent's "install" wrote its unit; the next start goes through the service manager, and the
    // second connect of the run does not install again even though the asset changed.
    writeFile(userService->definitionPath(), "[Unit]\n");
    assets.assets[agentAssetName()] = "agent build 2";
    // Without this the old peer would still answer on the socket and the launcher would not need
    // to start anything.
    peer.reset();
    runner.commands.clear();
    auto second = runTask(launcher->connect());
    EXPECT_EQ(runner.commandLines(), QStringList{"systemctl --user start com.vesko.agent.service"});
    EXPECT_EQ(readFile(executable()), "agent build 1");
}

TEST_F(AgentLauncherTest, MissingAssetUsesAnInstalledAgentOrFails) {
    // The same launcher is used again after its failure, which shows that a failed connect doesn't
    // spoil the next one.
    auto launcher = makeLauncher(true);
    try {
        runTask(launcher->connect());
        ADD_FAILURE() << "connect succeeded without an agent";
    } catch (const StateError& error) {
        EXPECT_EQ(error.message(),
                  "This build has no agent. Build the vesko-agent target (tools/run does) and start again.");
    }
    EXPECT_TRUE(runner.commands.empty());

    // With no asset to compare with, whatever is installed is used as it stands.
    writeFile(executable(), "installed earlier");
    peer = std::make_unique<FakeAgentPeer>(socket());
    auto client = runTask(launcher->connect());
    EXPECT_EQ(readFile(executable()), "installed earlier");
}

// An old agent that drops the connection on "shutdown" ends the launcher's wait from inside the client's
// own close; the launcher must not delete that client under it.
TEST_F(AgentLauncherTest, OldAgentThatHangsUpOnShutdownIsReplaced) {
    assets.assets[agentAssetName()] = "agent build 2";
    writeFile(executable(), "agent build 1");
    peer = std::make_unique<FakeAgentPeer>(socket());
    peer->autoReply = [this](const Json& request) -> std::optional<Json> {
        if (request["method"] == "shutdown") {
            // Closes the connection while the request is still being handled, so the client sees a
            // hang-up in place of a reply.
            peer->closeConnection();
            return std::nullopt;
        }
        return FakeAgentPeer::resultReply(request["id"], true);
    };

    auto client = runTask(makeLauncher(false)->connect());
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(readFile(executable()), "agent build 2");
    // Only the old connection ended; the one handed to the caller stays open.
    EXPECT_EQ(peer->disconnections(), 1);
    EXPECT_FALSE(client->isClosed());
}

TEST_F(AgentLauncherTest, AgentThatNeverAnswersFailsNamingTheLog) {
    // No hook is set, so the command to start the agent succeeds but nothing ever listens on the
    // socket, and the tries run out.
    assets.assets[agentAssetName()] = "agent build 1";
    try {
        runTask(makeLauncher(true)->connect());
        ADD_FAILURE() << "connect succeeded";
    } catch (const StateError& error) {
        EXPECT_EQ(error.message(), "Vesko's agent didn't start. See " + data.paths().log() + ".");
    }
}

TEST(UserServiceTest, StartCommandsOfBothPlatforms) {
    FakeEnvironment environment;
    environment.variables["HOME"] = "/home/ana";
    FakeCommandRunner runner;
    runner.onRun = [](const FakeCommandRunner::Command& command) {
        // id ends its output with a newline, which must be cut off before the number goes into the
        // launchctl target: "501\n" has to become gui/501.
        return CommandResult{0, command.program == "id" ? "501\n" : ""};
    };

    LaunchdUserService launchd(runner, environment);
    EXPECT_EQ(launchd.definitionPath(), "/home/ana/Library/LaunchAgents/com.vesko.agent.plist");
    runTask(launchd.start());
    EXPECT_EQ(runner.commandLines(), QStringList({"id -u", "launchctl kickstart gui/501/com.vesko.agent"}));

    runner.commands.clear();
    SystemdUserService systemd(runner, environment);
    EXPECT_EQ(systemd.definitionPath(), "/home/ana/.config/systemd/user/com.vesko.agent.service");
    // Set after the service was created, so the path has to be worked out anew on each call.
    environment.variables["XDG_CONFIG_HOME"] = "/home/ana/cfg";
    EXPECT_EQ(systemd.definitionPath(), "/home/ana/cfg/systemd/user/com.vesko.agent.service");
    // The XDG rules allow only absolute paths here, so a relative one is ignored and the path
    // falls back to the one under HOME.
    environment.variables["XDG_CONFIG_HOME"] = "relative";
    EXPECT_EQ(systemd.definitionPath(), "/home/ana/.config/systemd/user/com.vesko.agent.service");
    runTask(systemd.start());
    EXPECT_EQ(runner.commandLines(), QStringList{"systemctl --user start com.vesko.agent.service"});
}

// The same launcher against the real reference agent.
class AgentLauncherWithAgentTest : public AgentLauncherTest {
protected:
    void SetUp() override {
        AgentLauncherTest::SetUp();
        agentBytes = readFile(VESKO_AGENT_BINARY);
        // A fatal failure in SetUp keeps the test body from running, so no test goes on with an
        // empty agent.
        ASSERT_FALSE(agentBytes.isEmpty());
        // Starting the agent in any way runs the installed executable with "serve".
        onRun = [this](const FakeCommandRunner::Command& command) {
            // The agent's own "install" is not run; a child process started directly takes the
            // place of the service. The other branch covers development mode, whose detached
            // command is "serve" itself. A chmod matches neither.
            if (command.program == executable() && command.arguments != QStringList{"serve"}) {
                startAgent();
            } else if (command.detached) {
                startAgent();
            }
        };
    }

    // Runs before the fixture's members are destroyed, so agents still running are gone before
    // their data directory is.
    void TearDown() override {
        for (auto& process : agents) {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(2000);
            }
        }
    }

    QProcess& startAgent() {
        auto process = std::make_unique<QProcess>();
        // Starts from the test's own environment, then points HOME and the data directory at the
        // temporary ones, so that the agent listens where the launcher looks.
        QProcessEnvironment processEnvironment = QProcessEnvironment::systemEnvironment();
        processEnvironment.insert("HOME", home.path());
        processEnvironment.insert("VESKO_DATA_DIR", QString::fromStdString(data.paths().dataDir));
        // The user's browsers are none of this test's business.
        processEnvironment.insert("VESKO_SIMULATED_BROWSERS", "1");
        process->setProcessEnvironment(processEnvironment);
        process->start(executable(), {"serve"});
        // Not an ASSERT, because those return without a value and this function has to return one.
        EXPECT_TRUE(process->waitForStarted(2000));
        agents.push_back(std::move(process));
        // The reference stays valid when more agents are added: the vector moves its pointers, not
        // the processes.
        return *agents.back();
    }

    QByteArray agentBytes;
    std::vector<std::unique_ptr<QProcess>> agents;
};

TEST_F(AgentLauncherWithAgentTest, DifferentAgentIsReplacedAndTheRunningOneShutDown) {
    writeFile(executable(), agentBytes);
    // This copy is started without the launcher and its chmod, so the test has to make it
    // executable itself.
    QFile::setPermissions(executable(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcess& old = startAgent();
    // Until the socket exists the launcher could find no running agent, and the shutdown under
    // test would not happen.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(socket()); }, 5000));

    // Trailing bytes make another build of the same program.
    const QByteArray newer = agentBytes + QByteArray("\0build 2", 8);
    assets.assets[agentAssetName()] = newer;
    // Many more tries than with a fake peer, because a real process has to come up; runTask gets
    // 10 seconds so that it doesn't give up first.
    auto client = runTask(makeLauncher(false, 500)->connect(), 10000);

    EXPECT_EQ(runner.commandLines().first(), "chmod 755 " + executable() + ".new");
    EXPECT_EQ(runner.commandLines().last(), executable() + " install");
    EXPECT_EQ(readFile(executable()), newer);
    EXPECT_TRUE(QFileInfo(executable()).isExecutable());
    EXPECT_FALSE(QFileInfo::exists(executable() + ".new"));
    // The old agent exited on "shutdown".
    EXPECT_TRUE(old.state() == QProcess::NotRunning || old.waitForFinished(5000));
    // Zero means that the agent ended by itself and was not killed.
    EXPECT_EQ(old.exitCode(), 0);
    EXPECT_TRUE(runTask(client->getState()).isObject());
}

TEST_F(AgentLauncherWithAgentTest, ControllerReconnectsAfterShutdownThroughTheLauncher) {
    assets.assets[agentAssetName()] = agentBytes;
    auto launcher = makeLauncher(true, 500);
    // Each attempt of the controller goes through the launcher, so an agent that has gone is
    // started again by the retry. Declared after the launcher, the controller is destroyed first
    // and can't call a launcher that no longer exists.
    AgentController controller([&] { return launcher->connect(); }, 20ms);
    controller.connectNow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller.state().has_value(); }, 10000));
    ASSERT_EQ(agents.size(), 1u);

    EXPECT_EQ(runTask(controller.restartAgent()), std::nullopt);
    // The reply to the restart request can arrive before the agent hangs up, so the disconnection
    // is awaited separately.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !controller.isConnected(); }, 5000));
    EXPECT_TRUE(controller.state().has_value()); // the last state stays while reconnecting
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller.isConnected(); }, 10000));
    EXPECT_GE(agents.size(), 2u);
    // waitForFinished returns false for a process that has already ended, hence the check of the
    // state first.
    EXPECT_TRUE(agents.front()->state() == QProcess::NotRunning || agents.front()->waitForFinished(5000));
    // Lets the last agent end in the regular way; TearDown kills only what is still running.
    runTask(controller.client()->call("shutdown"));
}

} // namespace
} // namespace vesko
