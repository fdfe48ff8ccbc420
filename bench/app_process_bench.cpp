// Whole-program measurements of vesko, signed in and on its shell, against a minimal Qt Widgets program
// showing an empty window of the same size, both started the same way in the same run: start-up to the first
// painted frame (the loading page) and to the first frame of the shell, resident memory when idle, and
// wake-ups per second of the app and of the reference agent while both sit idle. Prints "ratio <name>
// <value>" lines like the other benchmarks; for the wake-ups, whose floor is zero, the value is the count per
// second itself.

#include "support/wakeups.h"
#include "support/whole_program.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <optional>
#include <vector>

namespace {

using vesko::bench::median;
using vesko::bench::printRatio;
using vesko::bench::Program;
using vesko::bench::startAndWaitFor;
using vesko::bench::stop;
using vesko::bench::watchOnlyAStandInBrowser;
using vesko::bench::writeSession;

constexpr int repetitions = 11;
constexpr int idleSettleMs = 4000;
constexpr int wakeupWindowMs = 10000;

// A field of /proc/{pid}/status (such as "VmRSS:"), in the kernel's units; 0 when the process is gone.
long long statusField(qint64 pid, const QByteArray& field) {
    QFile file(QStringLiteral("/proc/%1/status").arg(pid));
    if (!file.open(QIODevice::ReadOnly)) {
        return 0;
    }
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.startsWith(field)) {
            return line.mid(field.size()).trimmed().split(' ').value(0).toLongLong();
        }
    }
    return 0;
}

// The pid of the process whose command line starts with `executable`, or none.
std::optional<qint64> findProcess(const QString& executable) {
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool isPid = false;
        const qint64 pid = entry.toLongLong(&isPid);
        if (!isPid) {
            continue;
        }
        QFile file(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (file.open(QIODevice::ReadOnly) && file.readAll().split('\0').value(0) == executable.toUtf8()) {
            return pid;
        }
    }
    return std::nullopt;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const QString binDir = QCoreApplication::applicationDirPath();
    QTemporaryDir home;
    const QString dataDir = home.filePath(QStringLiteral("data"));

    QProcessEnvironment base = QProcessEnvironment::systemEnvironment();
    if (!base.contains(QStringLiteral("QT_QPA_PLATFORM"))) {
        base.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    }
    Program floor{binDir + QStringLiteral("/bench_empty_window"), base};
    Program textFloor{binDir + QStringLiteral("/bench_empty_window"), base, {QStringLiteral("--text")}};
    QProcessEnvironment appEnvironment = base;
    appEnvironment.insert(QStringLiteral("HOME"), home.path());
    appEnvironment.insert(QStringLiteral("VESKO_DATA_DIR"), dataDir);
    appEnvironment.insert(QStringLiteral("VESKO_REPORT_FIRST_FRAME"), QStringLiteral("1"));
    // The app's figures include no ticking prompt, and its idle agent watches one running browser.
    const auto browser = watchOnlyAStandInBrowser(home.filePath(QStringLiteral("root")), appEnvironment);
    if (!browser) {
        std::fprintf(stderr, "could not place the stand-in browser\n");
        return 1;
    }
    QProcess runningBrowser;
    runningBrowser.start(*browser, {QStringLiteral("3600")});
    if (!runningBrowser.waitForStarted()) {
        std::fprintf(stderr, "the fake browser did not start\n");
        return 1;
    }
    Program app{binDir + QStringLiteral("/vesko"), appEnvironment};
    if (!writeSession(dataDir)) {
        std::fprintf(stderr, "could not write the session file\n");
        return 1;
    }

    const std::vector<QByteArray> firstFrame{"first frame"};
    const std::vector<QByteArray> appFrames{"first frame", "shell frame"};
    // The first start installs the agent; the measured ones find it running, as a user's starts do.
    {
        QProcess warmUp;
        if (!startAndWaitFor(warmUp, app, appFrames)) {
            std::fprintf(stderr, "vesko did not paint a first frame\n");
            return 1;
        }
        QThread::msleep(1000);
        stop(warmUp);
    }

    std::vector<double> ours;
    std::vector<double> oursToShell;
    std::vector<double> floors;
    std::vector<double> textFloors;
    for (int i = 0; i < repetitions; ++i) {
        for (auto [program, times] : {std::pair{&floor, &floors}, std::pair{&textFloor, &textFloors}}) {
            QProcess process;
            const auto elapsed = startAndWaitFor(process, *program, firstFrame);
            stop(process);
            if (!elapsed) {
                std::fprintf(stderr, "%s did not paint a first frame\n", qPrintable(program->path));
                return 1;
            }
            times->push_back(elapsed->front());
        }
        QProcess process;
        const auto elapsed = startAndWaitFor(process, app, appFrames);
        stop(process);
        if (!elapsed) {
            std::fprintf(stderr, "vesko did not paint its shell\n");
            return 1;
        }
        ours.push_back(elapsed->at(0));
        oursToShell.push_back(elapsed->at(1));
    }
    std::fprintf(
        stderr,
        "app_startup: vesko %.1f ms (its shell %.1f ms), empty window %.1f ms, window with text %.1f "
        "ms (medians of %d)\n",
        median(ours), median(oursToShell), median(floors), median(textFloors), repetitions);
    printRatio("app_startup", median(ours) / median(floors),
               "start to first painted frame, over the empty window's");
    printRatio("app_startup_text_floor", median(ours) / median(textFloors),
               "the same over a window showing one line of text, which also starts the font system");
    printRatio("app_startup_shell", median(oursToShell) / median(floors),
               "start to the first frame of the shell, over the empty window's first frame");

    // Resident memory and wake-ups, with both programs left alone.
    QProcess idleFloor;
    QProcess idleTextFloor;
    QProcess idleApp;
    if (!startAndWaitFor(idleFloor, floor, firstFrame) ||
        !startAndWaitFor(idleTextFloor, textFloor, firstFrame) || !startAndWaitFor(idleApp, app, appFrames)) {
        return 1;
    }
    QThread::msleep(idleSettleMs);
    const double floorRss = static_cast<double>(statusField(idleFloor.processId(), "VmRSS:"));
    const double textFloorRss = static_cast<double>(statusField(idleTextFloor.processId(), "VmRSS:"));
    const double appRss = static_cast<double>(statusField(idleApp.processId(), "VmRSS:"));
    std::fprintf(stderr, "app_idle_rss: vesko %.0f KiB, empty window %.0f KiB, window with text %.0f KiB\n",
                 appRss, floorRss, textFloorRss);
    printRatio("app_idle_rss", appRss / floorRss, "resident memory when idle, over the empty window's");
    printRatio("app_idle_rss_text_floor", appRss / textFloorRss, "the same over the window showing text");
    stop(idleTextFloor);

    const auto agent = findProcess(dataDir + QStringLiteral("/bin/vesko-agent"));
    if (!agent) {
        std::fprintf(stderr, "the agent is not running\n");
        return 1;
    }
    const auto appPid = static_cast<pid_t>(idleApp.processId());
    const auto agentPid = static_cast<pid_t>(*agent);
    const auto appBefore = vesko::bench::contextSwitches(appPid);
    const auto agentBefore = vesko::bench::contextSwitches(agentPid);
    QThread::msleep(wakeupWindowMs);
    const auto appAfter = vesko::bench::contextSwitches(appPid);
    const auto agentAfter = vesko::bench::contextSwitches(agentPid);
    if (!appBefore || !agentBefore || !appAfter || !agentAfter) {
        std::fprintf(stderr, "vesko or the agent ended while idle\n");
        return 1;
    }
    QFile agentLog(dataDir + QStringLiteral("/agent.log"));
    if (!agentLog.open(QIODevice::ReadOnly) || !agentLog.readAll().contains("Falkon is running")) {
        std::fprintf(stderr, "the agent did not see the fake browser running\n");
        return 1;
    }
    const double seconds = wakeupWindowMs / 1000.0;
    printRatio("idle_wakeups_app", static_cast<double>(*appAfter - *appBefore) / seconds,
               "context switches per second while idle (the floor is 0)");
    printRatio(
        "idle_wakeups_agent", static_cast<double>(*agentAfter - *agentBefore) / seconds,
        "context switches per second while idle, watching the real browsers with one running (the floor "
        "is 0)");

    stop(idleApp);
    stop(idleFloor);
    QProcess::execute(QStringLiteral("kill"), {QString::number(*agent)});
    runningBrowser.kill();
    runningBrowser.waitForFinished();
    return 0;
}
