/*
 * Finds the user's running browsers through /proc, ends them on request and writes the manifests
 * that let them start the native-messaging host. File watches, exit notifiers and a slow timer all
 * lead to rescan(), which rebuilds the process lists, renews the watches and emits changed() if
 * the facts differ. close() moves processes from m_mains to m_ending, where they no longer count
 * as running; a main one gets SIGTERM and, if it outlasts its timer, SIGKILL. Start times are
 * compared along with pids, because a pid can be reused.
 */
#include "linux_browser_world.h"

#include "agent_files.h"
#include "agent_service.h"
#include "vesko_core/agent_protocol.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <set>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace vesko::agent {

namespace {

// Covers files that appear, vanish, are renamed into place or change their permissions, as in an
// install or upgrade. IN_CLOSE_WRITE reports a file when its writer closes it, not after each
// piece written.
constexpr std::uint32_t folderEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_CLOSE_WRITE |
                                       IN_DELETE_SELF | IN_MOVE_SELF | IN_ATTRIB;
// A kernel a process of this system reads at most this much of a /proc file.
constexpr qint64 maximumProcFileBytes = 64 * 1024;

// Gives -1 when the kernel has no pidfds or the process is gone. A pidfd becomes readable when its
// process ends, which is what the exit notifiers wait for.
int openPidfd(pid_t pid) {
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
}

QString readLink(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    char target[4096];
    const ssize_t length = ::readlink(name.constData(), target, sizeof target - 1);
    // readlink() adds no closing zero, so the returned length bounds the text. A failure gives an
    // empty path, which browserProcesses() skips.
    if (length <= 0) {
        return {};
    }
    QString text = QFile::decodeName(QByteArray(target, static_cast<qsizetype>(length)));
    // A program replaced while it runs (an upgrade) keeps its old path with this mark.
    static const QString deleted = QStringLiteral(" (deleted)");
    // Without the mark the path matches the table again, so a browser upgraded while it runs is
    // still recognised.
    if (text.endsWith(deleted)) {
        text.chop(deleted.size());
    }
    return text;
}

} // namespace

// Reads one process from its directory under procRoot. A process that ends halfway gives none, but
// an unreadable program link does not: the entry then has an empty exe, and the caller has to deal
// with that.
std::optional<ProcessEntry> readProcess(const QString& procRoot, pid_t pid) {
    const QString directory = procRoot + QLatin1Char('/') + QString::number(pid);
    struct stat info {};
    if (::stat(QFile::encodeName(directory).constData(), &info) != 0) {
        return std::nullopt;
    }
    QFile statFile(directory + QStringLiteral("/stat"));
    if (!statFile.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    const QByteArray stat = statFile.read(maximumProcFileBytes);
    // "pid (name) state ppid …": the name may hold spaces and parentheses, so the fields start after the
    // last ")".
    const qsizetype close = stat.lastIndexOf(')');
    if (close < 0) {
        return std::nullopt;
    }
    // For "12 (my (x) app) S 7 ..." this leaves "S", "7" and so on. simplified() removes the space
    // after the bracket, which would otherwise make an empty first field and shift all the others.
    const QList<QByteArray> fields = stat.mid(close + 1).simplified().split(' ');
    // fields[0] is the state (field 3); the parent is field 4, the start time field 22.
    if (fields.size() < 20) {
        return std::nullopt;
    }
    bool parentOk = false;
    bool startOk = false;
    ProcessEntry entry;
    entry.pid = pid;
    entry.parent = static_cast<pid_t>(fields[1].toLong(&parentOk));
    // Field n stands at index n - 3, so field 22 is at 19. With the pid, the start time tells a
    // process from a later one that got the same pid.
    entry.startTime = fields[19].toULongLong(&startOk);
    if (!parentOk || !startOk) {
        return std::nullopt;
    }
    // The user is taken from the owner of the process's directory, not from the stat text.
    entry.uid = info.st_uid;
    entry.exe = readLink(directory + QStringLiteral("/exe"));
    return entry;
}

// Looks one generation up: the child's direct parent must belong to uid and run a program in
// executables, whose value is returned. With another program in between, the lookup fails. Each
// failure writes its reason to *problem, so the pointer must not be null; on success it is left
// alone.
std::optional<int> browserOfChild(const QString& procRoot, const QHash<QString, int>& executables, pid_t pid,
                                  uid_t uid, QString* problem) {
    const auto child = readProcess(procRoot, pid);
    if (!child) {
        *problem = QStringLiteral("process %1 is gone").arg(pid);
        return std::nullopt;
    }
    const auto parent = readProcess(procRoot, child->parent);
    if (!parent) {
        *problem = QStringLiteral("its parent process %1 can't be read").arg(child->parent);
        return std::nullopt;
    }
    if (parent->uid != uid) {
        *problem = QStringLiteral("its parent process %1 belongs to another user").arg(parent->pid);
        return std::nullopt;
    }
    const auto found = executables.find(parent->exe);
    if (found == executables.end()) {
        *problem = QStringLiteral("its parent process %1 runs %2, which is no browser Vesko knows")
                       .arg(parent->pid)
                       .arg(parent->exe.isEmpty() ? QStringLiteral("an unreadable program") : parent->exe);
        return std::nullopt;
    }
    return found.value();
}

LinuxBrowserWorld::Process::~Process() {
    // The notifier goes before the descriptor it watches is closed, or it would be left watching a
    // number that may already stand for another file.
    exited.reset();
    if (pidfd >= 0) {
        ::close(pidfd);
    }
}

// m_installed, m_hostRegistered and m_mains all have the table's length, and the same index means
// the same browser in each. The table must therefore keep its size and order while this object
// lives.
LinuxBrowserWorld::LinuxBrowserWorld(LinuxBrowserWorldOptions options, QObject* parent)
    : BrowserWorld(parent)
    , m_options(std::move(options))
    , m_uid(::getuid())
    , m_installed(m_options.table.size(), false)
    , m_hostRegistered(m_options.table.size(), false)
    , m_mains(m_options.table.size()) {
    m_rescanSoon.setSingleShot(true);
    m_rescanSoon.setInterval(rescanDelayMs);
    connect(&m_rescanSoon, &QTimer::timeout, this, &LinuxBrowserWorld::rescan);
    m_slowRescan.setInterval(slowRescanMs);
    connect(&m_slowRescan, &QTimer::timeout, this, &LinuxBrowserWorld::rescan);
    // Gives the first rescan something to compare with: nothing is running or installed yet, so
    // whatever it finds is announced as a change.
    m_facts = facts();
}

LinuxBrowserWorld::~LinuxBrowserWorld() {
    m_inotifyReady.reset();
    if (m_inotify >= 0) {
        ::close(m_inotify);
    }
}

void LinuxBrowserWorld::start() {
    // Set before the rescan, which places exit notifiers and file watches only when this is true.
    m_started = true;
    m_slowRescan.start();
    rescan();
}

// Ends the noticing but not the closings under way: the entries in m_ending keep their timers and
// notifiers. The processes in m_mains keep their pidfds, so a later start() can watch them again.
void LinuxBrowserWorld::stop() {
    m_started = false;
    m_slowRescan.stop();
    m_rescanSoon.stop();
    m_inotifyReady.reset();
    if (m_inotify >= 0) {
        ::close(m_inotify);
        m_inotify = -1;
    }
    for (auto& browser : m_mains) {
        for (auto& process : browser) {
            process->exited.reset();
        }
    }
}

// Events that arrive during the wait neither restart nor lengthen it. A long burst, such as an
// upgrade writing many files, therefore can't put the rescan off again and again.
void LinuxBrowserWorld::scheduleRescan() {
    if (m_started && !m_rescanSoon.isActive()) {
        m_rescanSoon.start();
    }
}

std::optional<std::vector<BrowserFacts>> LinuxBrowserWorld::browsers() {
    // Before the start nothing triggers rescans, so each call looks for itself, and changed() may
    // be emitted from inside it. Afterwards the facts of the last rescan are returned.
    if (!m_started) {
        rescan();
    }
    return m_facts;
}

// Keeps a process that is being closed from being counted as running by rescan(), and from being
// added twice by a second close().
bool LinuxBrowserWorld::isEnding(const ProcessEntry& entry) const {
    return std::any_of(m_ending.begin(), m_ending.end(),
                       [&](const auto& ending) { return ending->process->entry.isSameProcess(entry); });
}

// Opens the pidfd first and reads the process again afterwards. Suppose process 500 was seen with
// start time 9000 and ended, and the pid went to one started at 9400: the pidfd then names the
// newcomer, the times differ and null is returned. The program is compared too, since exec changes
// it but keeps pid and start time. Without a pidfd the process is still tracked, by pid and start
// time.
std::unique_ptr<LinuxBrowserWorld::Process> LinuxBrowserWorld::track(const ProcessEntry& entry) {
    auto process = std::make_unique<Process>();
    process->entry = entry;
    process->pidfd = openPidfd(entry.pid);
    if (process->pidfd >= 0) {
        // The pidfd names whichever process has the pid now: it counts only if that is still the one seen.
        const auto again = readProcess(m_options.procRoot, entry.pid);
        if (!again || again->startTime != entry.startTime || again->exe != entry.exe) {
            return nullptr;
        }
    }
    return process;
}

void LinuxBrowserWorld::watchExit(Process& process) {
    // Can be called on each rescan, since a process that already has a notifier is left alone. One
    // without a pidfd gets none, and its end shows at a rescan that something else sets off.
    if (m_started && process.pidfd >= 0 && !process.exited) {
        process.exited = std::make_unique<QSocketNotifier>(process.pidfd, QSocketNotifier::Read);
        // Goes through the delayed rescan, because rescan() deletes the notifiers of ended
        // processes and must not do so inside their own signal.
        connect(process.exited.get(), &QSocketNotifier::activated, this, &LinuxBrowserWorld::scheduleRescan);
    }
}

// Lists this user's processes that run a program in m_executables, helpers included, each with its
// index in the table. A process that ends between the listing and the reading is skipped.
std::vector<std::pair<ProcessEntry, int>> LinuxBrowserWorld::browserProcesses() const {
    std::vector<std::pair<ProcessEntry, int>> found;
    const QStringList names = QDir(m_options.procRoot).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        bool isNumber = false;
        const pid_t pid = static_cast<pid_t>(name.toLong(&isNumber));
        if (!isNumber || pid <= 0) {
            continue;
        }
        const auto entry = readProcess(m_options.procRoot, pid);
        if (!entry || entry->uid != m_uid || entry->exe.isEmpty()) {
            continue;
        }
        const auto browser = m_executables.find(entry->exe);
        if (browser != m_executables.end()) {
            found.emplace_back(*entry, browser.value());
        }
    }
    return found;
}

void LinuxBrowserWorld::rescan() {
    // Comes first, because browserProcesses() below and a later stillTheBrowser() look programs up
    // in this index.
    m_executables = executableIndex(m_options.table);
    for (std::size_t i = 0; i < m_options.table.size(); ++i) {
        const BrowserDescription& browser = m_options.table[i];
        const auto exists = [](const QString& path) { return QFileInfo::exists(path); };
        m_installed[i] = std::any_of(browser.executables.begin(), browser.executables.end(), exists) ||
                         std::any_of(browser.launchers.begin(), browser.launchers.end(), exists);
        m_hostRegistered[i] = manifestHolds(browser);
    }

    const std::vector<std::pair<ProcessEntry, int>> found = browserProcesses();
    QHash<pid_t, int> browserOfPid;
    for (const auto& [entry, browser] : found) {
        browserOfPid.insert(entry.pid, browser);
    }

    // Processes being closed that are gone are done with. A main one is waited for through its pidfd.
    std::set<std::pair<pid_t, std::uint64_t>> present;
    // Pairs of pid and start time, so that a reused pid does not keep a finished entry in
    // m_ending.
    for (const auto& [entry, browser] : found) {
        present.emplace(entry.pid, entry.startTime);
    }
    std::erase_if(m_ending, [&](const auto& ending) {
        return !ending->main &&
               !present.count({ending->process->entry.pid, ending->process->entry.startTime});
    });

    std::vector<std::vector<std::unique_ptr<Process>>> mains(m_options.table.size());
    // Not a structured binding: lambdas use the entry, which Clang 14 does not allow for bindings.
    for (const auto& seen : found) {
        const ProcessEntry& entry = seen.first;
        const int browser = seen.second;
        const auto parent = browserOfPid.find(entry.parent);
        // Leaves out helpers. If 100 was started by a shell and 120 has 100 as its parent, both
        // running the same browser, 100 is a main process and 120 is not. A browser started by a
        // different browser has another index as its parent and does count.
        if ((parent != browserOfPid.end() && parent.value() == browser) || isEnding(entry)) {
            continue;
        }
        auto& known = m_mains[static_cast<std::size_t>(browser)];
        // Entries already moved to the new list leave null pointers behind in the old one, hence
        // the test for null.
        const auto same = std::find_if(known.begin(), known.end(), [&](const auto& process) {
            return process && process->entry.isSameProcess(entry);
        });
        // A known process is moved over with its pidfd and notifier, so its watch has no gap and
        // its start is not logged again. When track() gives null, the process is left out of this
        // round.
        if (same != known.end()) {
            mains[static_cast<std::size_t>(browser)].push_back(std::move(*same));
        } else if (auto process = track(entry)) {
            qInfo("%s is running (process %d, %s).",
                  m_options.table[static_cast<std::size_t>(browser)].name.c_str(), entry.pid,
                  qUtf8Printable(entry.exe));
            mains[static_cast<std::size_t>(browser)].push_back(std::move(process));
        }
    }
    // Processes left in the old list have ended or are being closed; dropping them here closes
    // their pidfds.
    m_mains = std::move(mains);
    if (m_started) {
        // Processes seen before the start are watched from now on.
        for (auto& browser : m_mains) {
            for (auto& process : browser) {
                watchExit(*process);
            }
        }
        watchFiles();
    }

    std::vector<BrowserFacts> next = facts();
    // The new facts are stored before the signal, so a listener that calls browsers() at once gets
    // them.
    if (next != m_facts) {
        m_facts = std::move(next);
        emit changed();
    }
}

std::vector<BrowserFacts> LinuxBrowserWorld::facts() const {
    std::vector<BrowserFacts> list;
    for (std::size_t i = 0; i < m_options.table.size(); ++i) {
        const BrowserDescription& description = m_options.table[i];
        BrowserFacts browser;
        browser.id = description.id;
        browser.name = description.name;
        browser.running = !m_mains[i].empty();
        // A running browser counts as installed even if its files were removed under it.
        browser.installed = m_installed[i] || browser.running;
        browser.supported = description.supported;
        // For a browser without a manifest kind hostRegistered is left unset, which differs from
        // false: there is nothing to register.
        if (description.manifestKind != ManifestKind::none) {
            browser.hostRegistered = m_hostRegistered[i];
        }
        list.push_back(std::move(browser));
    }
    return list;
}

void LinuxBrowserWorld::watchFiles() {
    // Made anew on each rescan: files come and go, and a replaced program is a new file to watch.
    m_inotifyReady.reset();
    if (m_inotify >= 0) {
        ::close(m_inotify);
    }
    m_inotify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_inotify < 0) {
        qWarning("Can't watch the browsers' programs (%s); they are looked at every %d minutes.",
                 std::strerror(errno), slowRescanMs / 60'000);
        return;
    }
    // Gathers the masks by path before anything is added, because a second inotify_add_watch() on
    // the same path replaces the first mask instead of adding to it. One folder can be wanted for
    // several programs and for a manifest.
    QHash<QString, std::uint32_t> watches;
    const auto watchFolderOf = [&](const QString& path) {
        const QString folder = QFileInfo(path).absolutePath();
        if (QFileInfo(folder).isDir()) {
            watches[folder] |= folderEvents;
        }
    };
    for (auto executable = m_executables.begin(); executable != m_executables.end(); ++executable) {
        // exec opens the program, so its opening tells of a start.
        watches[executable.key()] |= IN_OPEN;
        watchFolderOf(executable.key());
    }
    for (const BrowserDescription& browser : m_options.table) {
        for (const QString& path : browser.executables + browser.launchers) {
            watchFolderOf(path);
        }
        // The manifests' folder, or while it is missing its parent, where it will appear. The parent is
        // mostly the browser's profile, which the browser writes often, so it is not watched otherwise.
        if (QFileInfo(browser.nativeMessagingFolder).isDir()) {
            watches[browser.nativeMessagingFolder] |= folderEvents;
        } else if (!browser.nativeMessagingFolder.isEmpty()) {
            watchFolderOf(browser.nativeMessagingFolder);
        }
    }
    for (auto watch = watches.begin(); watch != watches.end(); ++watch) {
        ::inotify_add_watch(m_inotify, QFile::encodeName(watch.key()).constData(), watch.value());
    }
    m_inotifyReady = std::make_unique<QSocketNotifier>(m_inotify, QSocketNotifier::Read);
    connect(m_inotifyReady.get(), &QSocketNotifier::activated, this, &LinuxBrowserWorld::inotifyReady);
}

void LinuxBrowserWorld::inotifyReady() {
    char buffer[16 * 1024];
    // The events' contents don't matter, since a rescan looks at everything anew. They must still
    // be read, or the descriptor stays readable and the notifier keeps firing. The descriptor does
    // not block, so the loop ends once the queue is empty.
    while (::read(m_inotify, buffer, sizeof buffer) > 0) {
    }
    scheduleRescan();
}

// The last check before a signal, made against the process as it is now and not as it was seen. It
// turns down the agent and its parent, a pid that has ended or been reused, and a process that now
// runs something else or belongs to another user.
bool LinuxBrowserWorld::stillTheBrowser(const Process& process, int browser) const {
    const ProcessEntry& seen = process.entry;
    const char* name = m_options.table[static_cast<std::size_t>(browser)].name.c_str();
    // Pids of 0 and below must not reach kill(), which would take them as a process group or as
    // every process it may signal.
    if (seen.pid == ::getpid() || seen.pid == ::getppid() || seen.pid <= 1) {
        qWarning("Not closing %s: process %d is the agent, its parent or the system's first process.", name,
                 seen.pid);
        return false;
    }
    const auto now = readProcess(m_options.procRoot, seen.pid);
    if (!now || now->startTime != seen.startTime) {
        qInfo("Process %d of %s ended before it was closed.", seen.pid, name);
        return false;
    }
    // The start time survives an exec, so the program has to be looked up again, and it must
    // belong to the same browser, not just to one in the table.
    const auto index = m_executables.find(now->exe);
    if (now->uid != m_uid || index == m_executables.end() || index.value() != browser) {
        qWarning("Not closing process %d: it is no longer %s of this user (it runs %s).", seen.pid, name,
                 qUtf8Printable(now->exe));
        return false;
    }
    return true;
}

// Returns true only when the signal was sent. close() relies on this: a process that got no
// SIGTERM gets no timer for a SIGKILL either.
bool LinuxBrowserWorld::signal(const Process& process, int browser, int signalNumber) const {
    if (!stillTheBrowser(process, browser)) {
        return false;
    }
    const char* name = m_options.table[static_cast<std::size_t>(browser)].name.c_str();
    const char* signalName = signalNumber == SIGKILL ? "SIGKILL" : "SIGTERM";
    // Through the pidfd the signal reaches the very process that was checked, even if its pid is reused.
    const long result = process.pidfd >= 0
                            ? ::syscall(SYS_pidfd_send_signal, process.pidfd, signalNumber, nullptr, 0)
                            : ::kill(process.entry.pid, signalNumber);
    if (result != 0) {
        // The process can still end between the check and the call; that is an ordinary outcome
        // and not worth a warning.
        if (errno == ESRCH) {
            qInfo("Process %d of %s ended before it was closed.", process.entry.pid, name);
        } else {
            qWarning("Could not send %s to %s (process %d, %s): %s", signalName, name, process.entry.pid,
                     qUtf8Printable(process.entry.exe), std::strerror(errno));
        }
        return false;
    }
    qInfo("Closing %s: %s to process %d (%s).", name, signalName, process.entry.pid,
          qUtf8Printable(process.entry.exe));
    return true;
}

// Works in a fixed order: the helpers go to m_ending, the main processes get SIGTERM and follow
// them, and then the facts are renewed. An unknown id is ignored. With no main process there is
// nothing to signal, but leftover helpers are still set aside.
void LinuxBrowserWorld::close(const std::string& id) {
    const auto found = std::find_if(m_options.table.begin(), m_options.table.end(),
                                    [&](const BrowserDescription& browser) { return browser.id == id; });
    if (found == m_options.table.end()) {
        return;
    }
    const int browser = static_cast<int>(found - m_options.table.begin());
    auto& mains = m_mains[static_cast<std::size_t>(browser)];
    if (mains.empty()) {
        qInfo("%s is not running; there is nothing to close.", found->name.c_str());
    }
    // Its other processes are not counted while the main ones end, so that they do not look like a new
    // start when they outlive them for a moment.
    for (const auto& seen : browserProcesses()) {
        const ProcessEntry& entry = seen.first;
        if (seen.second != browser || isEnding(entry)) {
            continue;
        }
        const bool main = std::any_of(mains.begin(), mains.end(), [&](const auto& process) {
            return process->entry.isSameProcess(entry);
        });
        if (!main) {
            auto ending = std::make_unique<Ending>();
            ending->process = std::make_unique<Process>();
            ending->process->entry = entry;
            ending->browser = browser;
            m_ending.push_back(std::move(ending));
        }
    }
    for (auto& process : mains) {
        if (!signal(*process, browser, SIGTERM)) {
            continue;
        }
        auto ending = std::make_unique<Ending>();
        // The pointer stays good when m_ending grows, since the vector moves the unique_ptr and
        // not the object. The timer and the notifier that use it belong to the same Ending, so
        // their callbacks can't come after its end.
        Ending* raw = ending.get();
        ending->process = std::move(process);
        ending->browser = browser;
        // Keeps rescan() from erasing the entry until endingExited() or forceEnd() clears it.
        ending->main = true;
        // The old notifier would just ask for a rescan. The new one on the same pidfd calls
        // endingExited(), which also stops the kill timer.
        ending->process->exited.reset();
        if (ending->process->pidfd >= 0) {
            ending->process->exited =
                std::make_unique<QSocketNotifier>(ending->process->pidfd, QSocketNotifier::Read);
            connect(ending->process->exited.get(), &QSocketNotifier::activated, this,
                    [this, raw] { endingExited(raw); });
        }
        ending->kill.setSingleShot(true);
        connect(&ending->kill, &QTimer::timeout, this, [this, raw] { forceEnd(raw); });
        ending->kill.start(m_options.killAfterMs);
        m_ending.push_back(std::move(ending));
    }
    // This also drops a process whose signal failed. If it still runs, the next rescan finds it
    // again and reports the browser as running.
    mains.clear();
    // Renewed without changed(): browsers() shows the browser as not running right after this
    // call, and the next rescan stays quiet unless something else differs.
    m_facts = facts();
}

// The pidfd of an ended process stays readable, so the notifier is switched off, or it would fire
// on each pass of the event loop. With main cleared, the next rescan may erase the entry.
void LinuxBrowserWorld::endingExited(Ending* ending) {
    qInfo("%s ended (process %d).", m_options.table[static_cast<std::size_t>(ending->browser)].name.c_str(),
          ending->process->entry.pid);
    // Removed by the next rescan, which finds it gone: not here, inside its own notifier's signal.
    ending->process->exited->setEnabled(false);
    ending->kill.stop();
    ending->main = false;
    scheduleRescan();
}

// signal() checks the process once more, so a pid reused during the wait is not hit. With a pidfd
// nothing else is needed here, as the notifier calls endingExited() when the process is really
// gone.
void LinuxBrowserWorld::forceEnd(Ending* ending) {
    signal(*ending->process, ending->browser, SIGKILL);
    if (ending->process->pidfd < 0) {
        // Without a pidfd its end is not reported; a rescan removes it once it is gone.
        ending->main = false;
        scheduleRescan();
    }
}

// Browsers look a host up by its name, so the file must be called after the same name that
// manifestFor() writes into it.
QString LinuxBrowserWorld::manifestPath(const BrowserDescription& browser) {
    return browser.nativeMessagingFolder + QLatin1Char('/') +
           QString::fromUtf8(protocol::nativeHostName.data(),
                             static_cast<qsizetype>(protocol::nativeHostName.size())) +
           QStringLiteral(".json");
}

// Asks whether the registered host could be started, not whether the text equals that of
// manifestFor(). The folder must be a real one, the manifest readable within 64 KiB, and its
// "path" an absolute path to an executable file. A manifest left behind after its program was
// removed thus counts as not registered.
bool LinuxBrowserWorld::manifestHolds(const BrowserDescription& browser) const {
    if (browser.manifestKind == ManifestKind::none || browser.nativeMessagingFolder.isEmpty()) {
        return false;
    }
    const QString path = manifestPath(browser);
    if (checkDirectory(browser.nativeMessagingFolder) != DirectoryCheck::real) {
        return false;
    }
    const auto bytes = readPlainFile(path, 64 * 1024);
    const auto manifest = bytes ? parseJson(*bytes) : std::nullopt;
    if (!manifest || !manifest->is_object() || !manifest->contains("path") ||
        !(*manifest)["path"].is_string()) {
        return false;
    }
    const QFileInfo host(QString::fromStdString((*manifest)["path"].get<std::string>()));
    return host.isAbsolute() && host.isFile() && host.isExecutable();
}

Json LinuxBrowserWorld::manifestFor(const BrowserDescription& browser) const {
    Json manifest = Json::object();
    manifest["name"] = std::string(protocol::nativeHostName);
    manifest["description"] = "Vesko: connects the Vesko extension to the Vesko app";
    manifest["path"] = m_options.hostProgram.toStdString();
    manifest["type"] = "stdio";
    // The two families name their extensions differently: Firefox takes bare ids, while Chromium
    // wants origins, each ending in a slash.
    if (browser.manifestKind == ManifestKind::firefox) {
        manifest["allowed_extensions"] = Json::array({m_options.firefoxExtensionId});
    } else {
        Json origins = Json::array();
        for (const std::string& id : m_options.chromiumExtensionIds) {
            origins.push_back("chrome-extension://" + id + "/");
        }
        manifest["allowed_origins"] = std::move(origins);
    }
    return manifest;
}

// Writes a manifest for each installed, supported browser. A missing host program throws before
// anything is written. A failure at one browser does not stop the others: its name is collected
// and the error comes at the end, so the manifests already written stay in place.
void LinuxBrowserWorld::registerHosts() {
    if (!QFileInfo(m_options.hostProgram).isExecutable()) {
        qWarning("The native-messaging host %s is missing.", qUtf8Printable(m_options.hostProgram));
        throw MethodError(ErrorCode::failed, "Vesko's browser connector is missing (" +
                                                 m_options.hostProgram.toStdString() +
                                                 "). Reinstall Vesko to connect your browsers.");
    }
    // Brings m_installed up to date, which decides below which browsers are served.
    rescan();
    std::vector<std::string> failed;
    for (std::size_t i = 0; i < m_options.table.size(); ++i) {
        const BrowserDescription& browser = m_options.table[i];
        if (!browser.supported || browser.manifestKind == ManifestKind::none || !m_installed[i]) {
            continue;
        }
        const bool hasIds = browser.manifestKind == ManifestKind::firefox
                                ? !m_options.firefoxExtensionId.empty()
                                : !m_options.chromiumExtensionIds.empty();
        // Without an id the manifest's list would be empty and would let no extension in.
        if (!hasIds) {
            qWarning("Not connecting %s: this build names no extension id for it.", browser.name.c_str());
            failed.push_back(browser.name);
            continue;
        }
        const QString folder = browser.nativeMessagingFolder;
        DirectoryCheck check = checkDirectory(folder);
        if (check == DirectoryCheck::missing) {
            // Missing parents are made with the usual permissions, while the folder itself is
            // limited to its owner. The results of these steps are not judged one by one: the
            // second checkDirectory() decides, which also covers a folder that someone else made
            // in the meantime.
            QDir().mkpath(QFileInfo(folder).absolutePath());
            if (QDir().mkdir(folder)) {
                QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            }
            check = checkDirectory(folder);
        }
        const QString path = manifestPath(browser);
        // A symbolic link is refused even if it leads to a folder, because the manifest would then
        // be written somewhere else.
        if (check != DirectoryCheck::real) {
            qWarning("Not connecting %s: its folder %s is %s.", browser.name.c_str(), qUtf8Printable(folder),
                     check == DirectoryCheck::link ? "a symbolic link" : "not a folder that can be made");
            failed.push_back(browser.name);
            continue;
        }
        if (const auto error = writeJsonAtomically(path, manifestFor(browser))) {
            qWarning("Could not connect %s: %s", browser.name.c_str(), error->c_str());
            failed.push_back(browser.name);
            continue;
        }
        qInfo("Connected %s: wrote %s.", browser.name.c_str(), qUtf8Printable(path));
    }
    // Runs before the throw, so that the browsers that were connected show as registered even when
    // others failed.
    rescan();
    if (!failed.empty()) {
        std::string names;
        for (const std::string& name : failed) {
            names += (names.empty() ? "" : ", ") + name;
        }
        throw MethodError(ErrorCode::failed,
                          "Vesko couldn't connect " + names + ". The agent's log says why.");
    }
}

} // namespace vesko::agent
