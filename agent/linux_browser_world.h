#pragma once

#include "browser_table.h"
#include "browser_world.h"

#include <QHash>
#include <QSocketNotifier>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace vesko::agent {

// One process as the /proc tree shows it.
struct ProcessEntry {
    pid_t pid = 0;
    pid_t parent = 0;
    uid_t uid = 0;
    std::uint64_t startTime = 0; // in clock ticks after boot: with the pid, it names the process
    QString exe;                 // empty when it can't be read

    bool isSameProcess(const ProcessEntry& other) const {
        return pid == other.pid && startTime == other.startTime;
    }
};

// None when the process is gone or its files can't be read.
std::optional<ProcessEntry> readProcess(const QString& procRoot, pid_t pid);

// The browser (its table index) whose process started `pid`: the parent of `pid` must be a process of
// `uid` whose executable is one of `executables` (an executableIndex). None otherwise, with the reason in
// `problem`.
std::optional<int> browserOfChild(const QString& procRoot, const QHash<QString, int>& executables, pid_t pid,
                                  uid_t uid, QString* problem);

struct LinuxBrowserWorldOptions {
    BrowserTable table;
    QString procRoot = QStringLiteral("/proc");
    // The native-messaging host the manifests name.
    QString hostProgram{};
    std::vector<std::string> chromiumExtensionIds{};
    std::string firefoxExtensionId{};
    // After SIGTERM, how long a browser has before SIGKILL.
    int killAfterMs = 5000;
};

// The user's real browsers. Installed: one of its executables or launchers exists. Running: a process of
// this user runs one of its executables. Starts are noticed through inotify (an executable being opened,
// which exec does; a folder of executables or manifests changing), exits through a pidfd per main process,
// and a slow rescan catches the rest. Closing signals the main processes only after checking again that
// each is still the same browser process of this user.
class LinuxBrowserWorld : public BrowserWorld {
    Q_OBJECT

public:
    // inotify events come in bursts (a browser starting opens its program many times): one rescan each.
    static constexpr int rescanDelayMs = 100;
    static constexpr int slowRescanMs = 5 * 60'000;

    explicit LinuxBrowserWorld(LinuxBrowserWorldOptions options, QObject* parent = nullptr);
    ~LinuxBrowserWorld() override;

    void start() override;
    void stop() override;
    std::optional<std::vector<BrowserFacts>> browsers() override;
    void close(const std::string& id) override;
    void registerHosts() override;

    // Looks at the table's files and the processes again; emits `changed` when the browsers differ.
    void rescan();

private:
    struct Process {
        ProcessEntry entry;
        int pidfd = -1;
        std::unique_ptr<QSocketNotifier> exited;
        ~Process();
    };
    // A process being closed: not counted as running any more.
    struct Ending {
        std::unique_ptr<Process> process;
        int browser = -1;
        bool main = false; // signalled, and not yet seen to end

        QTimer kill;
    };

    // Every process of this user that runs a browser's executable, with the browser's index.
    std::vector<std::pair<ProcessEntry, int>> browserProcesses() const;
    std::unique_ptr<Process> track(const ProcessEntry& entry);
    // Its pidfd tells of its end once the world has started.
    void watchExit(Process& process);
    bool isEnding(const ProcessEntry& entry) const;
    // Checks the process again right before the signal; false (and logged) when it is no longer the one.
    bool stillTheBrowser(const Process& process, int browser) const;
    bool signal(const Process& process, int browser, int signalNumber) const;
    void endingExited(Ending* ending);
    void forceEnd(Ending* ending);
    void watchFiles();
    void inotifyReady();
    void scheduleRescan();
    // Where the browser looks for the native-messaging host's manifest.
    static QString manifestPath(const BrowserDescription& browser);
    bool manifestHolds(const BrowserDescription& browser) const;
    Json manifestFor(const BrowserDescription& browser) const;
    std::vector<BrowserFacts> facts() const;

    LinuxBrowserWorldOptions m_options;
    uid_t m_uid;
    QHash<QString, int> m_executables;
    std::vector<bool> m_installed;
    std::vector<bool> m_hostRegistered;
    // The main processes of each browser, by table index.
    std::vector<std::vector<std::unique_ptr<Process>>> m_mains;
    std::vector<std::unique_ptr<Ending>> m_ending;
    std::vector<BrowserFacts> m_facts;
    int m_inotify = -1;
    std::unique_ptr<QSocketNotifier> m_inotifyReady;
    QTimer m_rescanSoon;
    QTimer m_slowRescan;
    bool m_started = false;
};

} // namespace vesko::agent
