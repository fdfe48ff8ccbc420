// What a user sees of vesko at 1 and at 1000 profiles, against a floor started the same way in the same
// run: a minimal Qt Widgets program with a QListView of the profiles and a label (support/list_floor),
// fed by the same reference agent and parsing each document with simdjson. End points:
// - app_startup_content, app_startup_content_1000: from exec to the first frame in which the selected
//   profile's page is painted (vesko, signed in) or the label with a profile's name (the floor), with
//   1 and with 1000 profiles; medians over the floor's.
// - storm_1000_cpu: CPU time (user and system) of the program while the agent applies 50 renames a
//   second for 10 s at 1000 profiles, over the floor's during the same storm.
// - storm_1000_timer_p99: the 99th percentile of a 10 ms timer's lateness in vesko during that storm,
//   over one frame of 16.7 ms.
// - sidebar_memory_1000: private dirty memory (smaps_rollup) of vesko idle on 1000 profiles, over the
//   floor's.
// - hostile_storm_timer_p99: the 99th percentile of a 10 ms timer's lateness in vesko over one frame of
//   16.7 ms, while a stand-in agent pushes it whole states of 10 000 profiles (one id in every 500
//   repeated, one name of 100 000 characters) as fast as it reads them, for 10 s. Its floor is the frame.
// Prints "ratio <name> <value>" lines like the other benchmarks.

#include "support/qt_frames.h"
#include "support/whole_program.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <unistd.h>
#include <vector>

namespace {

using vesko::bench::completeFrameLength;
using vesko::bench::frame;
using vesko::bench::median;
using vesko::bench::printRatio;
using vesko::bench::Program;
using vesko::bench::startAndWaitFor;
using vesko::bench::stop;
using vesko::bench::watchOnlyAStandInBrowser;
using vesko::bench::writeSession;

constexpr int repetitions = 7;
constexpr int stormSeconds = 10;
constexpr int renamesPerSecond = 50;
constexpr double frameMs = 1000.0 / 60.0;

double percentile(std::vector<double> values, double share) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1,
                           static_cast<std::size_t>(share * static_cast<double>(values.size())))];
}

// The milliseconds of lateness on the "lateness" lines of a program's output.
std::vector<double> latenessIn(const QByteArray& output) {
    std::vector<double> lateness;
    for (const QByteArray& line : output.split('\n')) {
        if (line.startsWith("lateness ")) {
            for (const QByteArray& value : line.mid(9).split(' ')) {
                lateness.push_back(value.toDouble());
            }
        }
    }
    return lateness;
}

// User and system CPU time of a process so far, in milliseconds.
double cpuMs(qint64 pid) {
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly)) {
        return 0;
    }
    const QByteArray text = file.readAll();
    // The fields after the command, which may hold spaces, in parentheses.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    const double ticks = fields.value(11).toDouble() + fields.value(12).toDouble();
    return ticks * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

double privateDirtyKiB(qint64 pid) {
    QFile file(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
    if (!file.open(QIODevice::ReadOnly)) {
        return 0;
    }
    double total = 0;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.startsWith("Private_Dirty:")) {
            total += line.mid(14).trimmed().split(' ').value(0).toDouble();
        }
    }
    return total;
}

// A connection to the agent that makes changes and takes the replies without parsing their states.
class Changer {
public:
    explicit Changer(const QString& dataDir) {
        // The shell paints before the agent that vesko starts is listening.
        QElapsedTimer clock;
        clock.start();
        while (!m_ok && clock.elapsed() < 10000) {
            m_socket.connectToServer(dataDir + QStringLiteral("/agent.sock"));
            m_ok = m_socket.waitForConnected(1000);
            if (!m_ok) {
                QThread::msleep(100);
            }
        }
        if (m_ok) {
            m_socket.write(frame(R"({"role":"app"})"));
        }
    }

    bool ok() const { return m_ok; }

    void send(const QByteArray& method, const QByteArray& params) {
        m_socket.write(frame(R"({"jsonrpc":"2.0","id":)" + QByteArray::number(++m_sent) + R"(,"method":")" +
                             method + R"(","params":)" + params + "}"));
        m_socket.flush();
    }

    // Reads what has arrived; the ids of created profiles are kept.
    void take(int waitMs) {
        if (m_socket.bytesAvailable() == 0) {
            m_socket.waitForReadyRead(waitMs);
        }
        m_buffer += m_socket.readAll();
        while (const std::optional<qsizetype> length = completeFrameLength(m_buffer)) {
            const QByteArray payload = m_buffer.mid(4, *length);
            m_buffer.remove(0, 4 + *length);
            if (payload.startsWith(R"({"jsonrpc":"2.0","id":)")) {
                ++m_answered;
                const QByteArray key = R"("createdProfileId":")";
                if (const qsizetype at = payload.lastIndexOf(key); at >= 0) {
                    const qsizetype start = at + key.size();
                    ids.append(payload.mid(start, payload.indexOf('"', start) - start));
                }
            }
        }
    }

    // Waits until every request has its reply.
    bool settle() {
        QElapsedTimer clock;
        clock.start();
        while (m_answered < m_sent && clock.elapsed() < 60000) {
            take(100);
        }
        return m_answered == m_sent;
    }

    QByteArrayList ids;

private:
    QLocalSocket m_socket;
    QByteArray m_buffer;
    bool m_ok = false;
    int m_sent = 0;
    int m_answered = 0;
};

// Asks the agent of the data directory to shut down when the benchmark ends, however it ends.
struct AgentShutdown {
    QString dataDir;

    ~AgentShutdown() {
        Changer changer(dataDir);
        if (changer.ok()) {
            changer.send("shutdown", "{}");
            changer.settle();
        }
    }
};

// Start-up to the content of both programs, medians of the repetitions.
std::optional<std::pair<double, double>> startups(const Program& app, const Program& floor) {
    std::vector<double> ours;
    std::vector<double> floors;
    for (int i = 0; i < repetitions; ++i) {
        for (auto [program, times] : {std::pair{&floor, &floors}, std::pair{&app, &ours}}) {
            QProcess process;
            const auto elapsed = startAndWaitFor(process, *program, {"content frame"});
            stop(process);
            if (!elapsed) {
                std::fprintf(stderr, "%s showed no content\n", qPrintable(program->path));
                return std::nullopt;
            }
            times->push_back(elapsed->front());
        }
    }
    return std::pair{median(ours), median(floors)};
}

struct StormResult {
    double cpuMs = 0;
    std::vector<double> lateness;
};

// Runs the program on 1000 profiles while the changer renames them, 50 a second for 10 s. `round`
// makes every name new to the agent, which publishes nothing for a rename to the name a profile has.
std::optional<StormResult> storm(const Program& program, Changer& changer, int round) {
    QProcess process;
    if (!startAndWaitFor(process, program, {"content frame"})) {
        return std::nullopt;
    }
    QThread::msleep(1000);
    process.readAllStandardOutput();
    const double before = cpuMs(process.processId());
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < stormSeconds * renamesPerSecond; ++i) {
        const QByteArray& id = changer.ids[i % changer.ids.size()];
        changer.send("updateProfile", R"({"id":")" + id + R"(","patch":{"name":"Renamed )" +
                                          QByteArray::number(round) + '.' + QByteArray::number(i) + R"("}})");
        const qint64 due = static_cast<qint64>(i + 1) * 1000 / renamesPerSecond;
        while (clock.elapsed() < due) {
            changer.take(static_cast<int>(std::max<qint64>(1, due - clock.elapsed())));
        }
    }
    StormResult result;
    result.cpuMs = cpuMs(process.processId()) - before;
    changer.settle();
    process.waitForReadyRead(1500);
    result.lateness = latenessIn(process.readAllStandardOutput());
    stop(process);
    return result;
}

// The state the agent of `dataDir` holds, as an object; empty when it does not answer.
QJsonObject agentState(const QString& dataDir) {
    QLocalSocket socket;
    socket.connectToServer(dataDir + QStringLiteral("/agent.sock"));
    if (!socket.waitForConnected(5000)) {
        return {};
    }
    socket.write(frame(R"({"role":"app"})"));
    socket.write(frame(R"({"jsonrpc":"2.0","id":1,"method":"getState"})"));
    QByteArray buffer;
    while (socket.waitForReadyRead(5000)) {
        buffer += socket.readAll();
        while (const std::optional<qsizetype> length = completeFrameLength(buffer)) {
            const QJsonObject message = QJsonDocument::fromJson(buffer.mid(4, *length)).object();
            buffer.remove(0, 4 + *length);
            if (message.value(QStringLiteral("id")).toInt() == 1) {
                return message.value(QStringLiteral("result")).toObject();
            }
        }
    }
    return {};
}

// A stand-in agent with a hostile state: the real agent's state with its profiles replaced by 10 000,
// one id in every 500 repeated and one name of 100 000 characters. It answers every request with that
// state and, while storming, renames a profile and pushes the whole state whenever vesko has taken the
// last one.
class HostileAgent : public QObject {
public:
    HostileAgent(const QString& socketPath, QJsonObject state) {
        const QJsonObject profile = state.value(QStringLiteral("profiles")).toArray().first().toObject();
        state.remove(QStringLiteral("profiles"));
        state.remove(QStringLiteral("now"));
        m_head = QJsonDocument(state).toJson(QJsonDocument::Compact);
        m_head.chop(1);
        for (int i = 0; i < profileCount; ++i) {
            QJsonObject entry = profile;
            entry[QStringLiteral("id")] = QStringLiteral("p%1").arg(i % 500 == 0 ? 0 : i);
            entry[QStringLiteral("name")] =
                i == 1 ? QString(100000, QLatin1Char('N')) : QStringLiteral("Profile %1").arg(i);
            m_profiles.push_back(QJsonDocument(entry).toJson(QJsonDocument::Compact));
        }
        QLocalServer::removeServer(socketPath);
        m_server.listen(socketPath);
        connect(&m_server, &QLocalServer::newConnection, this, [this] {
            while (QLocalSocket* socket = m_server.nextPendingConnection()) {
                m_socket = socket;
                connect(socket, &QLocalSocket::readyRead, this, [this, socket] { answer(socket); });
                connect(socket, &QLocalSocket::bytesWritten, this, [this, socket] {
                    if (m_storming && socket == m_socket && socket->bytesToWrite() == 0) {
                        push();
                    }
                });
            }
        });
    }

    bool listening() const { return m_server.isListening(); }
    int pushed() const { return m_pushed; }
    qint64 stateBytes() const { return stateText().size(); }

    void storm(bool on) {
        m_storming = on;
        if (on) {
            push();
        }
    }

private:
    static constexpr int profileCount = 10000;

    QByteArray stateText() const {
        QByteArray text = m_head;
        text += R"(,"now":)" + QByteArray::number(QDateTime::currentMSecsSinceEpoch()) + R"(,"profiles":[)";
        text += m_profiles.join(',');
        text += "]}";
        return text;
    }

    void answer(QLocalSocket* socket) {
        m_buffers[socket] += socket->readAll();
        QByteArray& buffer = m_buffers[socket];
        while (const std::optional<qsizetype> length = completeFrameLength(buffer)) {
            const QJsonObject message = QJsonDocument::fromJson(buffer.mid(4, *length)).object();
            buffer.remove(0, 4 + *length);
            if (message.contains(QStringLiteral("id"))) {
                socket->write(frame(R"({"jsonrpc":"2.0","id":)" +
                                    QByteArray::number(message.value(QStringLiteral("id")).toInteger()) +
                                    R"(,"result":)" + stateText() + "}"));
            }
        }
    }

    void push() {
        if (!m_socket) {
            return;
        }
        ++m_pushed;
        // Past the repeated ids and the long name.
        const int renamed = 2 + m_pushed % (profileCount - 2);
        QJsonObject entry = QJsonDocument::fromJson(m_profiles[renamed]).object();
        entry[QStringLiteral("name")] = QStringLiteral("Renamed %1").arg(m_pushed);
        m_profiles[renamed] = QJsonDocument(entry).toJson(QJsonDocument::Compact);
        m_socket->write(frame(R"({"jsonrpc":"2.0","method":"stateChanged","params":)" + stateText() + "}"));
    }

    QLocalServer m_server;
    QPointer<QLocalSocket> m_socket;
    std::map<QLocalSocket*, QByteArray> m_buffers;
    QByteArray m_head;
    QByteArrayList m_profiles;
    bool m_storming = false;
    int m_pushed = 0;
};

// Runs the event loop for `ms`, or until `done` holds when given.
void runFor(int ms, const std::function<bool()>& done = {}) {
    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    limit.start(ms);
    QTimer poll;
    if (done) {
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (done()) {
                loop.quit();
            }
        });
        poll.start(10);
    }
    loop.exec();
}

// vesko on the hostile state while the stand-in agent storms: its timer's lateness, in milliseconds.
std::optional<std::vector<double>> hostileStorm(Program app, const QString& agentDataDir,
                                                const QString& dataDir) {
    const QJsonObject state = agentState(agentDataDir);
    if (state.isEmpty() || !writeSession(dataDir)) {
        return std::nullopt;
    }
    HostileAgent hostile(dataDir + QStringLiteral("/agent.sock"), state);
    if (!hostile.listening()) {
        return std::nullopt;
    }
    app.environment.insert(QStringLiteral("VESKO_DATA_DIR"), dataDir);
    QProcess process;
    process.setProcessEnvironment(app.environment);
    process.start(app.path, {});
    QByteArray output;
    runFor(60000, [&] {
        output += process.readAllStandardOutput();
        return output.contains("content frame\n") || process.state() == QProcess::NotRunning;
    });
    if (!output.contains("content frame\n")) {
        stop(process);
        return std::nullopt;
    }
    runFor(1000);
    process.readAllStandardOutput();
    hostile.storm(true);
    runFor(stormSeconds * 1000);
    hostile.storm(false);
    runFor(1500);
    const std::vector<double> lateness = latenessIn(process.readAllStandardOutput());
    std::fprintf(stderr, "hostile_storm: %d states of %.1f MB pushed in %d s\n", hostile.pushed(),
                 static_cast<double>(hostile.stateBytes()) / 1e6, stormSeconds);
    stop(process);
    return lateness;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const QString binDir = QCoreApplication::applicationDirPath();
    QTemporaryDir home;
    const QString dataDir = home.filePath(QStringLiteral("data"));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (!environment.contains(QStringLiteral("QT_QPA_PLATFORM"))) {
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    }
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("VESKO_DATA_DIR"), dataDir);
    environment.insert(QStringLiteral("VESKO_REPORT_FIRST_FRAME"), QStringLiteral("1"));
    environment.insert(QStringLiteral("VESKO_REPORT_TIMER_LATENESS"), QStringLiteral("1"));
    if (!watchOnlyAStandInBrowser(home.filePath(QStringLiteral("root")), environment)) {
        std::fprintf(stderr, "could not place the stand-in browser\n");
        return 1;
    }
    const Program app{binDir + QStringLiteral("/vesko"), environment};
    const Program floor{binDir + QStringLiteral("/bench_list_floor"), environment};
    if (!writeSession(dataDir)) {
        std::fprintf(stderr, "could not write the session file\n");
        return 1;
    }
    const AgentShutdown agentShutdown{dataDir};
    // The first start installs the agent, which then keeps running: it is stopped once the agent listens.
    QProcess warmUp;
    if (!startAndWaitFor(warmUp, app, {"shell frame"})) {
        std::fprintf(stderr, "vesko did not paint its shell\n");
        return 1;
    }
    Changer changer(dataDir);
    stop(warmUp);
    if (!changer.ok()) {
        std::fprintf(stderr, "the agent is not running\n");
        return 1;
    }
    const auto createProfiles = [&](int count) {
        for (int i = 0; i < count; ++i) {
            changer.send("createProfile",
                         R"({"name":"Profile )" + QByteArray::number(changer.ids.size() + i) + "\"}");
            // One at a time: each reply is the whole state, which the agent holds back only so far.
            if (!changer.settle()) {
                std::fprintf(stderr, "the agent did not create a profile\n");
                return false;
            }
        }
        return true;
    };

    if (!createProfiles(1)) {
        return 1;
    }
    const auto one = startups(app, floor);
    if (!one) {
        return 1;
    }
    std::fprintf(stderr, "app_startup_content: vesko %.1f ms, floor %.1f ms (medians of %d)\n", one->first,
                 one->second, repetitions);
    printRatio("app_startup_content", one->first / one->second,
               "exec to the first frame showing the selected profile, 1 profile, over the floor's");

    if (!createProfiles(999)) {
        return 1;
    }
    const auto thousand = startups(app, floor);
    if (!thousand) {
        return 1;
    }
    std::fprintf(stderr, "app_startup_content_1000: vesko %.1f ms, floor %.1f ms (medians of %d)\n",
                 thousand->first, thousand->second, repetitions);
    printRatio("app_startup_content_1000", thousand->first / thousand->second, "the same with 1000 profiles");

    const auto ourStorm = storm(app, changer, 1);
    const auto floorStorm = storm(floor, changer, 2);
    if (!ourStorm || !floorStorm) {
        std::fprintf(stderr, "a program did not last the storm\n");
        return 1;
    }
    const double p99 = percentile(ourStorm->lateness, 0.99);
    std::fprintf(stderr,
                 "storm_1000: vesko %.0f ms of CPU, floor %.0f ms; vesko's timer p99 %.2f ms, floor's %.2f "
                 "ms (%zu and %zu firings)\n",
                 ourStorm->cpuMs, floorStorm->cpuMs, p99, percentile(floorStorm->lateness, 0.99),
                 ourStorm->lateness.size(), floorStorm->lateness.size());
    printRatio("storm_1000_cpu", ourStorm->cpuMs / std::max(1.0, floorStorm->cpuMs),
               "CPU during 50 renames a second for 10 s at 1000 profiles, over the floor's");
    printRatio("storm_1000_timer_p99", p99 / frameMs,
               "p99 lateness of a 10 ms timer during that storm, over one 16.7 ms frame");

    QProcess idleApp;
    QProcess idleFloor;
    if (!startAndWaitFor(idleApp, app, {"content frame"}) ||
        !startAndWaitFor(idleFloor, floor, {"content frame"})) {
        return 1;
    }
    QThread::msleep(3000);
    const double ourMemory = privateDirtyKiB(idleApp.processId());
    const double floorMemory = privateDirtyKiB(idleFloor.processId());
    std::fprintf(stderr, "sidebar_memory_1000: vesko %.0f KiB, floor %.0f KiB private dirty\n", ourMemory,
                 floorMemory);
    printRatio("sidebar_memory_1000", ourMemory / floorMemory,
               "private dirty memory idle on 1000 profiles, over the floor's");
    stop(idleApp);
    stop(idleFloor);

    QTemporaryDir hostileHome;
    const auto hostile = hostileStorm(app, dataDir, hostileHome.filePath(QStringLiteral("data")));
    if (!hostile || hostile->empty()) {
        std::fprintf(stderr, "vesko did not last the hostile storm\n");
        return 1;
    }
    const double hostileP99 = percentile(*hostile, 0.99);
    std::fprintf(stderr, "hostile_storm: vesko's timer p99 %.2f ms, longest %.2f ms (%zu firings)\n",
                 hostileP99, *std::max_element(hostile->begin(), hostile->end()), hostile->size());
    printRatio(
        "hostile_storm_timer_p99", hostileP99 / frameMs,
        "p99 lateness of a 10 ms timer while whole states of 10 000 hostile profiles arrive as fast as "
        "vesko reads them, over one 16.7 ms frame");
    return 0;
}
