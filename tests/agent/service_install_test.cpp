/*
 * Checks installing the agent as a service of one user: the systemd unit or launchd property list
 * that is written, and the commands that follow. A recording runner takes the place of the real
 * one, so neither systemctl nor launchctl is run and the calls can be compared in order. The
 * install target points into a temporary directory, from which the tests read the written file
 * back. The last test holds the packaged unit against the generated one.
 */
#include "agent/service_install.h"
#include "tests/support/temp_dir.h"

#include <QFile>
#include <gtest/gtest.h>
#include <vector>

namespace vesko::agent {
namespace {

struct RecordingRunner : CommandRunner {
    std::vector<QStringList> calls;
    QString failing; // the first argument list element after which a call fails
    CommandResult run(const QString& program, const QStringList& arguments) override {
        // Recorded before the outcome is decided, so a failing command counts as a call too. The
        // program goes in front so that one list holds the whole command line.
        calls.push_back(QStringList{program} + arguments);
        CommandResult result{.started = true, .exitCode = 0, .output = {}};
        // Matches a whole argument, not part of one, so "enable" fails just the enable step.
        if (!failing.isEmpty() && arguments.contains(failing)) {
            result.exitCode = 1;
            result.output = QStringLiteral("Failed to enable unit: access denied\n");
        }
        return result;
    }
};

QString contentOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

class ServiceInstallTest : public ::testing::Test {
protected:
    // The flag chooses the platform, so both kinds of install are tested on whichever system runs
    // the tests. The space in the executable's path shows whether it is quoted, and "xdg" shows
    // that the unit goes under configHome.
    InstallTarget target(bool macos) const {
        InstallTarget target;
        target.macos = macos;
        target.home = m_home.path();
        target.configHome = m_home.filePath("xdg");
        target.executable = m_home.filePath("Vesko data/bin/vesko-agent");
        target.userId = QStringLiteral("501");
        return target;
    }

    testing::TempDataDir m_home;
    RecordingRunner m_runner;
};

TEST_F(ServiceInstallTest, LinuxWritesTheUserUnitThenReloadsEnablesAndStarts) {
    ASSERT_EQ(installService(target(false), m_runner), std::nullopt);
    const QString unit = contentOf(m_home.filePath("xdg/systemd/user/com.vesko.agent.service"));
    EXPECT_TRUE(unit.contains(
        QStringLiteral("ExecStart=\"%1\" serve\n").arg(m_home.filePath("Vesko data/bin/vesko-agent"))))
        << unit.toStdString();
    EXPECT_TRUE(unit.contains("WantedBy=default.target"));
    EXPECT_FALSE(unit.contains("VESKO_DATA_DIR"));
    // The order matters: systemd has to reload before it knows the new unit, and only then can the
    // unit be enabled and started.
    const std::vector<QStringList> expected = {
        {"systemctl", "--user", "daemon-reload"},
        {"systemctl", "--user", "enable", "com.vesko.agent.service"},
        {"systemctl", "--user", "start", "com.vesko.agent.service"},
    };
    EXPECT_EQ(m_runner.calls, expected);
}

TEST_F(ServiceInstallTest, AFailingStepIsReportedAndStopsTheInstall) {
    m_runner.failing = QStringLiteral("enable");
    const auto failure = installService(target(false), m_runner);
    ASSERT_TRUE(failure.has_value());
    EXPECT_TRUE(failure->contains("systemctl --user enable com.vesko.agent.service failed with exit code 1"))
        << failure->toStdString();
    EXPECT_TRUE(failure->contains("access denied"));
    // The reload and the failing enable; the start is not attempted.
    EXPECT_EQ(m_runner.calls.size(), 2u);
}

TEST_F(ServiceInstallTest, PathWithALineBreakIsRefusedBeforeAnythingIsWritten) {
    InstallTarget withBreak = target(false);
    // A line break inside a value would end its line in the unit and turn the rest into a
    // directive of its own.
    withBreak.dataDirOverride = QStringLiteral("/tmp/data\nExecStartPre=/bin/evil");
    EXPECT_TRUE(installService(withBreak, m_runner).has_value());
    EXPECT_FALSE(QFile::exists(m_home.filePath("xdg/systemd/user/com.vesko.agent.service")));
    EXPECT_TRUE(m_runner.calls.empty());
}

TEST_F(ServiceInstallTest, MacosWritesTheLaunchAgentAndBootstrapsIt) {
    InstallTarget mac = target(true);
    mac.dataDirOverride = QStringLiteral("/tmp/dev & data");
    ASSERT_EQ(installService(mac, m_runner), std::nullopt);
    const QString plistPath = m_home.filePath("Library/LaunchAgents/com.vesko.agent.plist");
    const QString plist = contentOf(plistPath);
    EXPECT_TRUE(plist.contains("<string>com.vesko.agent</string>"));
    EXPECT_TRUE(plist.contains(QStringLiteral("<string>%1</string>\n    <string>serve</string>")
                                   .arg(m_home.filePath("Vesko data/bin/vesko-agent"))));
    // The property list is XML, so the ampersand has to be written as an entity.
    EXPECT_TRUE(plist.contains("<string>/tmp/dev &amp; data</string>"));
    // An earlier copy of the service is unloaded first, since launchd does not bootstrap a label
    // that is already loaded. The 501 is the target's userId, which names the user's domain.
    const std::vector<QStringList> expected = {
        {"launchctl", "bootout", "gui/501/com.vesko.agent"},
        {"launchctl", "bootstrap", "gui/501", plistPath},
        {"launchctl", "kickstart", "gui/501/com.vesko.agent"},
    };
    EXPECT_EQ(m_runner.calls, expected);
}

} // namespace
} // namespace vesko::agent

namespace vesko::agent {
namespace {

// The package ships the same unit that "install" writes for a user whose data directory is the default,
// with the home directory left to systemd's %h.
TEST(PackagedServiceTest, IsTheUnitThatInstallWritesForTheDefaultDataDirectory) {
    InstallTarget target;
    target.executable = QStringLiteral("%h/Library/Application Support/Vesko/bin/vesko-agent");
    QString expected = systemdUnit(target);
    // The generator doubles each percent sign, because systemd reads a single one as the start of
    // a specifier. The packaged unit does want the specifier, so the doubling is undone for %h
    // before the comparison.
    expected.replace(QStringLiteral("%%h"), QStringLiteral("%h"));
    EXPECT_EQ(contentOf(QStringLiteral(VESKO_PACKAGED_UNIT)), expected);
}

} // namespace
} // namespace vesko::agent
