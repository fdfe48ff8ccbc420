/*
 * Serves local clients over a socket with length-prefixed JSON frames: apps, which send requests
 * and receive the state, and native-messaging hosts, which pass on extension messages. Bytes
 * travel from readFrom through the connection's decoder to handleFrame, which takes the first
 * frame as a hello and hands later ones on by role. Answers go through send into an outbox that
 * writeQueued drains as the socket empties. State changes go through publish, whose timer gathers
 * them until flushPublish notifies the apps and sets the next wake-up. Once m_shuttingDown is set,
 * requests and publishing stop while unsent bytes still go out.
 */
#include "agent_server.h"

#include "vesko_core/agent_protocol.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>
#ifdef Q_OS_LINUX
#include "linux_browser_world.h"

#include <sys/socket.h>
#endif

namespace vesko::agent {

namespace {

// The wake-up is never set further ahead than this, so a change of the wall clock is caught up soon.
constexpr std::int64_t maximumSleepMs = 60'000;

// The frame whose payload is `opening`, then the state document `body` with "now" as its first member and
// `extra` members after its own, then "}". Built in one buffer of the final size, so the document is
// copied once and not parsed or serialised again.
QByteArray stateFrame(std::string_view opening, std::int64_t now, std::string_view body,
                      std::string_view extra = {}) {
    const std::string nowMember = "{\"now\":" + std::to_string(now);
    // Between the braces of the document; empty for "{}".
    const std::string_view members = body.size() > 2 ? body.substr(1, body.size() - 2) : std::string_view();
    // Must equal what is appended below, since it becomes the length header. For now = 5 and the
    // body {"a":1}, with nothing in `opening` or `extra`: 8 bytes for {"now":5, then 1 for the
    // comma, 5 for the member and 2 for the closing braces make 16.
    const std::size_t payloadSize =
        opening.size() + nowMember.size() + (members.empty() ? 0 : 1 + members.size()) + extra.size() + 2;
    QByteArray frame;
    frame.reserve(static_cast<qsizetype>(frameHeaderSize + payloadSize));
    const auto length = static_cast<std::uint32_t>(payloadSize);
    // The length goes out lowest byte first: 300 is 0x12C and becomes 2C 01 00 00.
    for (int shift = 0; shift < 32; shift += 8) {
        frame.append(static_cast<char>((length >> shift) & 0xFFu));
    }
    const auto append = [&frame](std::string_view text) {
        frame.append(text.data(), static_cast<qsizetype>(text.size()));
    };
    append(opening);
    append(nowMember);
    if (!members.empty()) {
        frame.append(',');
        append(members);
    }
    append(extra);
    // The first brace closes the state document, the second the envelope that `opening` began.
    // `extra` therefore lands inside the document and has to bring its own leading comma.
    frame.append("}}", 2);
    return frame;
}

} // namespace

AgentServer::AgentServer(AgentService& service, QString socketPath, QString safariFolder,
                         NativeHostOrigins hosts, QObject* parent)
    : QObject(parent)
    , m_service(service)
    , m_socketPath(std::move(socketPath))
    , m_hosts(std::move(hosts))
    , m_safari(service, std::move(safariFolder), [this] { publishNow(); }) {
    connect(&m_listener, &SocketListener::accepted, this, &AgentServer::accept);
    m_wakeTimer.setSingleShot(true);
    m_wakeTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_wakeTimer, &QTimer::timeout, this, &AgentServer::wake);
    m_publishTimer.setSingleShot(true);
    // With an interval of 0 the timer fires once control is back in the event loop, so several
    // publish calls made in one turn end in a single flushPublish.
    m_publishTimer.setInterval(0);
    connect(&m_publishTimer, &QTimer::timeout, this, &AgentServer::flushPublish);
    // Queued: the world may tell of a change while the service is closing one of its browsers.
    connect(&m_service.world(), &BrowserWorld::changed, this, &AgentServer::browsersChanged,
            Qt::QueuedConnection);
    m_shutdownGrace.setSingleShot(true);
    m_shutdownGrace.setInterval(shutdownGraceMs);
    connect(&m_shutdownGrace, &QTimer::timeout, this, &AgentServer::finishShutdown);
}

AgentServer::~AgentServer() {
    for (auto& connection : m_connections) {
        // The signals are cut before abort, so that closing a socket cannot call back into a
        // server that is being destroyed. The sockets have no parent and are deleted here.
        connection->socket->disconnect(this);
        connection->socket->abort();
        delete connection->socket;
    }
}

bool AgentServer::listen(QString* error) {
    // The instance lock is held, so a socket file left here belongs to an agent that is gone.
    if (!m_listener.listen(m_socketPath, error)) {
        return false;
    }

    // Reached only when the socket is listening, so a failed listen leaves the world and Safari
    // parts unstarted.
    m_service.world().start();
    m_service.reloadBrowsers();
    m_hostExecutables = executableIndex(m_hosts.table);
    m_safari.start();
    publishNow();
    return true;
}

void AgentServer::accept(int descriptor) {
    auto* socket = new QLocalSocket;
    // The socket owns the descriptor only after this succeeds; on failure it has to be closed by
    // hand.
    if (!socket->setSocketDescriptor(descriptor)) {
        ::close(descriptor);
        delete socket;
        return;
    }
    if (m_shuttingDown || m_connections.size() >= maximumConnections) {
        if (!m_shuttingDown) {
            qWarning("Closed a connection: %zu are open already.", m_connections.size());
        }
        socket->abort();
        socket->deleteLater();
        return;
    }
    auto connection = std::make_unique<Connection>();
    // Callbacks keep this number and not a pointer: an event that arrives after the connection was
    // dropped then finds nothing in find. The service knows an extension's connection by the same
    // number.
    const std::uint64_t serial = m_nextSerial++;
    connection->serial = serial;
    connection->socket = socket;
    connection->helloTimer.setSingleShot(true);
    // Queued: dropping the connection deletes this timer.
    connect(
        &connection->helloTimer, &QTimer::timeout, this,
        [this, serial] {
            if (find(serial) != nullptr) {
                qWarning("Closed a connection that said no hello within %d ms.", helloTimeoutMs);
                drop(serial);
            }
        },
        Qt::QueuedConnection);
    connection->helloTimer.start(helloTimeoutMs);
    m_connections.push_back(std::move(connection));
    connect(socket, &QLocalSocket::readyRead, this, [this, serial] { readFrom(serial); });
    // Each time the socket has passed on some bytes there may be room for the next frames in the
    // outbox.
    connect(socket, &QLocalSocket::bytesWritten, this, [this, serial] {
        if (Connection* connection = find(serial)) {
            writeQueued(*connection);
        }
    });
    // Queued: a socket may report its end while one of its frames is being handled.
    connect(
        socket, &QLocalSocket::disconnected, this, [this, serial] { drop(serial); }, Qt::QueuedConnection);
}

AgentServer::Connection* AgentServer::find(std::uint64_t serial) {
    const auto found = std::find_if(m_connections.begin(), m_connections.end(),
                                    [serial](const auto& entry) { return entry->serial == serial; });
    return found == m_connections.end() ? nullptr : found->get();
}

void AgentServer::drop(std::uint64_t serial) {
    const auto found = std::find_if(m_connections.begin(), m_connections.end(),
                                    [serial](const auto& entry) { return entry->serial == serial; });
    if (found == m_connections.end()) {
        return;
    }
    // Taken out of the list before the service is told and the state published, so neither step
    // meets a half-closed connection there. A second drop for the same serial finds nothing and
    // returns.
    std::unique_ptr<Connection> owned = std::move(*found);
    m_connections.erase(found);
    if (owned->role == Role::nativeHost) {
        qInfo("A native-messaging host disconnected.");
        m_service.disconnectExtension(serial);
    }
    if (owned->role != Role::unknown) {
        publishNow();
    }
    owned->socket->disconnect(this);
    owned->socket->abort();
    // Deleted later because drop can run inside a signal of this very socket, as when readFrom
    // calls it.
    owned->socket->deleteLater();
}

// Adds up the unfinished frames of all connections, because maximumPendingBytes is one limit for
// them together.
std::size_t AgentServer::pendingBytes() const {
    std::size_t total = 0;
    for (const auto& connection : m_connections) {
        total += connection->decoder.pendingBytes();
    }
    return total;
}

void AgentServer::readFrom(std::uint64_t serial) {
    Connection* connection = find(serial);
    if (connection == nullptr) {
        return;
    }
    const QByteArray chunk = connection->socket->readAll();
    bool malformed = false;
    try {
        connection->decoder.push(std::string_view(chunk.constData(), static_cast<std::size_t>(chunk.size())),
                                 [&](Json frame) {
                                     handleFrame(*connection, std::move(frame));
                                     // Handling a frame can close the socket, through a refused
                                     // hello or too many unread replies. The decoder is then
                                     // stopped so that frames later in the same chunk are not
                                     // handled. The connection itself still exists, since the
                                     // disconnected signal reaches drop through the queue.
                                     if (connection->socket->state() != QLocalSocket::ConnectedState) {
                                         connection->decoder.stop();
                                     }
                                 });
    } catch (const FrameFormatError& error) {
        qWarning("Closed a connection that sent a malformed frame: %s", error.what());
        malformed = true;
    }
    // The total may have been filled by others, but the connection that is closed is the one just
    // read, and only if it holds part of a frame itself.
    if (!malformed && connection->decoder.pendingBytes() > 0 && pendingBytes() > maximumPendingBytes) {
        qWarning("Closed a connection: unfinished frames hold more than %zu bytes.", maximumPendingBytes);
        malformed = true;
    }
    // Dropped only here, after push has returned: drop destroys the connection and with it the
    // decoder that was running.
    if (malformed) {
        drop(serial);
    }
}

void AgentServer::handleFrame(Connection& connection, Json frame) {
    if (!connection.greeted) {
        // A frame that is no object gets the end iterator, so it is refused below just like an
        // object without a role.
        const auto role = frame.is_object() ? frame.find(protocol::helloRoleKey) : frame.end();
        if (role != frame.end() && *role == protocol::helloNativeHostRole) {
            greetNativeHost(connection, frame);
            return;
        }
        if (role == frame.end() || *role != protocol::helloAppRole) {
            qWarning("Closed a connection that did not start with {\"role\": \"app\"}.");
            connection.decoder.stop();
            // Unlike abort, this lets bytes already handed to the socket go out first; the
            // disconnected signal then leads to drop.
            connection.socket->disconnectFromServer();
            return;
        }
        greet(connection, Role::app);
        return;
    }
    // Requests that come in during shutdown get no answer, so they add nothing to what still has
    // to be sent.
    if (m_shuttingDown) {
        return;
    }
    if (connection.role == Role::nativeHost) {
        handleHostRequest(connection, frame);
        return;
    }
    handleRequest(connection, frame);
}

void AgentServer::handleRequest(Connection& connection, const Json& request) {
    // Parts of the request are read in place: a request is outside input, and copying it costs a walk
    // of the whole tree.
    static const Json noParams = Json::object();
    const Json* const idEntry = requestId(connection, request);
    if (idEntry == nullptr) {
        return;
    }
    const Json& id = *idEntry;
    // An id of null and a missing id differ: the first gets its result with a null id, the second
    // gets neither a result nor a method's error. Requests of the wrong shape are answered in both
    // cases.
    const bool hasId = request.contains("id");
    const auto version = request.find("jsonrpc");
    const auto method = request.find("method");
    if (version == request.end() || *version != protocol::jsonRpcVersion || method == request.end() ||
        !method->is_string()) {
        replyError(connection, id, ErrorCode::invalidRequest,
                   "A request needs \"jsonrpc\": \"2.0\" and a \"method\".");
        return;
    }
    const auto paramsEntry = request.find("params");
    const Json& params = paramsEntry == request.end() || paramsEntry->is_null() ? noParams : *paramsEntry;
    if (!params.is_object()) {
        replyError(connection, id, ErrorCode::invalidParams, "A request's params must be an object.");
        return;
    }
    const std::string& name = method->get_ref<const std::string&>();

    if (name == protocol::method::shutdown) {
        qInfo("Shutting down on request.");
        // Put in the outbox before beginShutdown, which waits for the outboxes to empty, so the
        // client can still get its answer.
        if (hasId) {
            reply(connection, id, "result", true);
        }
        beginShutdown();
        return;
    }

    MethodOutcome outcome;
    try {
        outcome = m_service.call(name, params);
    } catch (const MethodError& error) {
        // Nothing changed but what time changes, which the wake-up at the next boundary publishes.
        if (hasId) {
            replyError(connection, id, error.code(), error.what());
        }
        return;
    } catch (const std::exception& error) {
        qWarning("The method %s failed: %s", name.c_str(), error.what());
        if (hasId) {
            replyError(connection, id, ErrorCode::internalError,
                       "Vesko's agent ran into a problem: " + std::string(error.what()));
        }
        return;
    }

    // One reading of the clock serves the state text, the reply and the notification, so all three
    // describe the same moment.
    const std::int64_t now = m_service.now();
    // Shared, because the requester's lastBody, the pending body and the published body can all
    // point to this one text without copying it.
    auto body = std::make_shared<const std::string>(m_service.stateText(now));
    if (hasId) {
        // The envelope up to its result, which stateFrame completes: for id 7 it is
        // {"jsonrpc":"2.0","id":7,"result": and the state document follows directly.
        const std::string opening = R"({"jsonrpc":"2.0","id":)" + id.dump() + R"(,"result":)";
        const std::string extra = outcome.createdProfileId
                                      ? ",\"createdProfileId\":" + Json(*outcome.createdProfileId).dump()
                                      : std::string();
        send(connection, stateFrame(opening, now, *body, extra), Outgoing::stateReply);
        // The reply carries the whole new state: the notification of this change need not repeat it.
        connection.lastBody = body;
    }
    // Tells the other apps; flushPublish passes over the requester because its lastBody already
    // equals this text.
    publish(now, std::move(body));
}

void AgentServer::greetNativeHost(Connection& connection, const Json& hello) {
    const auto refuse = [&](const QString& why) {
        qWarning("Closed a native-messaging host connection: %s.", qUtf8Printable(why));
        connection.decoder.stop();
        connection.socket->disconnectFromServer();
    };
    // The origin is taken from the hello for the log line only. Which browser the host belongs to
    // is worked out from the process at the other end of the socket.
    const auto originEntry = hello.find(protocol::helloOriginKey);
    const std::string origin =
        originEntry != hello.end() && originEntry->is_string() ? originEntry->get<std::string>() : "";
#ifdef Q_OS_LINUX
    ucred peer{};
    socklen_t size = sizeof peer;
    // The kernel supplies the process and user id of the peer, so they do not depend on anything
    // the hello says.
    if (::getsockopt(static_cast<int>(connection.socket->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &peer,
                     &size) != 0) {
        refuse(QStringLiteral("its process can't be told (%1)")
                   .arg(QString::fromLocal8Bit(std::strerror(errno))));
        return;
    }
    if (peer.uid != ::getuid()) {
        refuse(QStringLiteral("process %1 belongs to another user").arg(peer.pid));
        return;
    }
    QString problem;
    auto browser = browserOfChild(m_hosts.procRoot, m_hostExecutables, peer.pid, peer.uid, &problem);
    if (!browser) {
        // A program can move or appear while the browsers stay as the world saw them (a new snap revision
        // behind the same link): the index is made again once before the host is turned away.
        m_hostExecutables = executableIndex(m_hosts.table);
        browser = browserOfChild(m_hosts.procRoot, m_hostExecutables, peer.pid, peer.uid, &problem);
    }
    if (!browser) {
        refuse(QStringLiteral("process %1 was not started by a browser Vesko knows: %2")
                   .arg(peer.pid)
                   .arg(problem));
        return;
    }
    // The result of browserOfChild is a position in m_hosts.table, so the index it searched must
    // have been made from this same table.
    const BrowserDescription& description = m_hosts.table[static_cast<std::size_t>(*browser)];
    // dump puts the origin in quotes and escapes control characters, so a line break in it cannot
    // split the log line; invalid UTF-8 is replaced and does not throw.
    qInfo("%s's native-messaging host connected (process %d, origin %s).", description.name.c_str(), peer.pid,
          Json(origin).dump(-1, ' ', false, Json::error_handler_t::replace).c_str());
    // Comes before greet, whose publishNow asks for the state text at once, so that text is made
    // with the extension already registered.
    m_service.connectExtension(connection.serial, description.id);
    greet(connection, Role::nativeHost);
#else
    Q_UNUSED(origin);
    refuse(QStringLiteral("native-messaging hosts are served on Linux only"));
#endif
}

void AgentServer::greet(Connection& connection, Role role) {
    connection.greeted = true;
    connection.role = role;
    connection.helloTimer.stop();
    // If the state text is unchanged, the new connection is sent nothing, but flushPublish still
    // runs and tells m_warnings whether an app is connected.
    publishNow();
}

// Null means that the error reply has already been sent and the caller just returns. Otherwise the
// pointer leads into `request`, or to a static null value when there is no id, so it must not
// outlive the request.
const Json* AgentServer::requestId(Connection& connection, const Json& request) {
    static const Json noId;
    if (!request.is_object()) {
        replyError(connection, noId, ErrorCode::invalidRequest, "A request must be a JSON object.");
        return nullptr;
    }
    const auto idEntry = request.find("id");
    const Json& id = idEntry != request.end() ? *idEntry : noId;
    if (!id.is_number() && !id.is_string() && !id.is_null()) {
        replyError(connection, noId, ErrorCode::invalidRequest, "A request's id must be a number or text.");
        return nullptr;
    }
    return &id;
}

void AgentServer::handleHostRequest(Connection& connection, const Json& request) {
    const Json* const idEntry = requestId(connection, request);
    if (idEntry == nullptr) {
        return;
    }
    const Json& id = *idEntry;
    const auto version = request.find("jsonrpc");
    const auto method = request.find("method");
    if (version == request.end() || *version != protocol::jsonRpcVersion || method == request.end() ||
        *method != protocol::method::extensionMessage) {
        replyError(connection, id, ErrorCode::methodNotFound,
                   "A native-messaging host sends only \"extensionMessage\" requests.");
        return;
    }
    const auto params = request.find("params");
    // Points into the request to avoid copying the message. It stays null for missing params,
    // params of another type, and a message that is no object, which all get the same error.
    const Json* message = nullptr;
    if (params != request.end() && params->is_object()) {
        if (const auto found = params->find("message"); found != params->end() && found->is_object()) {
            message = &*found;
        }
    }
    if (message == nullptr) {
        replyError(connection, id, ErrorCode::invalidParams, "\"params\" must hold the \"message\" object.");
        return;
    }
    ExtensionAnswer answer = m_service.answerExtensionMessage(connection.serial, *message);
    // The host's answer is queued first; the apps hear of a change only when the publish timer
    // fires.
    reply(connection, id, "result", std::move(answer.reply));
    if (answer.stateChanged) {
        publishNow();
    }
}

void AgentServer::replyError(Connection& connection, const Json& id, ErrorCode code,
                             const std::string& message) {
    Json error = Json::object();
    error["code"] = static_cast<int>(code);
    error["message"] = message;
    reply(connection, id, "error", std::move(error));
}

void AgentServer::reply(Connection& connection, const Json& id, const char* key, Json value) {
    Json frame = Json::object();
    frame["jsonrpc"] = protocol::jsonRpcVersion;
    frame["id"] = id;
    frame[key] = std::move(value);
    // Text that is not valid UTF-8, which an error message may contain, is replaced here; the
    // default handling would throw while the reply is being built.
    send(connection, QByteArray::fromStdString(
                         encodeFrameText(frame.dump(-1, ' ', false, Json::error_handler_t::replace))));
}

void AgentServer::send(Connection& connection, QByteArray frame, Outgoing kind) {
    // With a reply and a notification waiting, a new state reply leaves the first reply and itself
    // in the outbox. Frames already written to the socket are out of reach and still arrive.
    if (kind != Outgoing::reply) {
        // The newest state replaces a notification that has not left yet; nothing else is dropped.
        std::erase_if(connection.outbox,
                      [](const QueuedFrame& queued) { return queued.kind == Outgoing::notification; });
    }
    // Notifications are left out of the count because at most one waits at a time: each new one
    // removes the one before it.
    if (kind != Outgoing::notification) {
        connection.queuedReplyBytes += frame.size();
    }
    connection.outbox.push_back({std::move(frame), kind});
    writeQueued(connection);
    // Checked after writeQueued, so only replies that the socket did not take count towards the
    // limit.
    if (connection.queuedReplyBytes > maximumUnsentBytes) {
        qWarning("Closed a connection that left more than %lld bytes of replies unread.",
                 static_cast<long long>(maximumUnsentBytes));
        connection.outbox.clear();
        connection.queuedReplyBytes = 0;
        // The end is reported queued, and the connection dropped then.
        connection.socket->abort();
    }
}

// Hands over whole frames while the socket's own buffer is below writeAheadBytes, so the buffer
// can pass that mark by up to one frame. The rest waits in the outbox, where an outdated
// notification can still be replaced.
void AgentServer::writeQueued(Connection& connection) {
    while (!connection.outbox.empty() && connection.socket->state() == QLocalSocket::ConnectedState &&
           connection.socket->bytesToWrite() < writeAheadBytes) {
        QueuedFrame queued = std::move(connection.outbox.front());
        connection.outbox.pop_front();
        // Mirrors the condition in send that added these bytes; if the two differed, the count
        // would drift and the limit would act at the wrong size.
        if (queued.kind != Outgoing::notification) {
            connection.queuedReplyBytes -= queued.frame.size();
        }
        connection.socket->write(queued.frame);
    }
}

void AgentServer::publish(std::int64_t now, std::shared_ptr<const std::string> body) {
    if (m_shuttingDown) {
        return;
    }
    // The latest call wins: after three publishes in one turn only the third time and text are
    // left for flushPublish. A running timer is not started again.
    m_pendingNow = now;
    m_pendingBody = std::move(body);
    if (!m_publishTimer.isActive()) {
        m_publishTimer.start();
    }
}

void AgentServer::flushPublish() {
    if (m_shuttingDown) {
        return;
    }
    const std::int64_t now = m_pendingNow;
    const auto same = [](const std::shared_ptr<const std::string>& a,
                         const std::shared_ptr<const std::string>& b) {
        // Equal pointers settle it without comparing the text. The member "now" is added later by
        // stateFrame, so it plays no part in the comparison.
        return a == b || (a && b && *a == *b);
    };
    if (m_pendingBody && !same(m_pendingBody, m_publishedBody)) {
        m_publishedBody = m_pendingBody;
        // One frame for every connection.
        const QByteArray notification = stateFrame(R"({"jsonrpc":"2.0","method":")" +
                                                       std::string(protocol::stateChanged) + R"(","params":)",
                                                   now, *m_pendingBody);
        for (auto& connection : m_connections) {
            if (connection->role == Role::app &&
                connection->socket->state() == QLocalSocket::ConnectedState &&
                !same(connection->lastBody, m_pendingBody)) {
                // QByteArray shares its data between copies, so passing the frame to each
                // connection does not duplicate the bytes.
                send(*connection, notification, Outgoing::notification);
                connection->lastBody = m_pendingBody;
            }
        }
        m_safari.syncPolicy();
    }
    const bool appConnected =
        std::any_of(m_connections.begin(), m_connections.end(),
                    [](const auto& connection) { return connection->role == Role::app; });
    m_warnings.update(m_service.browserEntries(), appConnected, now);
    // A wake-up 300000 ms away is cut to 60000, and one that is already due becomes 1, so the
    // timer never gets a zero or negative delay.
    const std::int64_t delay = std::clamp<std::int64_t>(m_service.nextWake(now) - now, 1, maximumSleepMs);
    m_wakeTimer.start(static_cast<int>(delay));
}

void AgentServer::publishNow() {
    const std::int64_t now = m_service.now();
    publish(now, std::make_shared<const std::string>(m_service.stateText(now)));
}

void AgentServer::wake() {
    // The service is brought up to the present before its text is taken. The publish that follows
    // leads to flushPublish, which sets this single-shot timer again; without it the wake-ups
    // would end.
    m_service.advance(m_service.now());
    publishNow();
}

void AgentServer::browsersChanged() {
    if (m_shuttingDown) {
        return;
    }
    // Made anew even if reloadBrowsers then reports no change, because hosts are matched against
    // this index and not against the service's list.
    m_hostExecutables = executableIndex(m_hosts.table);
    if (m_service.reloadBrowsers()) {
        publishNow();
    }
}

void AgentServer::beginShutdown() {
    // Set first: publish and flushPublish return early from here on, so nothing that happens
    // during the stops below can start the timers again.
    m_shuttingDown = true;
    m_wakeTimer.stop();
    m_publishTimer.stop();
    m_service.world().stop();
    m_safari.stop();
    m_listener.close();
    // What is still unsent goes out within one grace period shared by all connections, so clients that do
    // not read cannot hold the end up one after another.
    const auto finishWhenDrained = [this] {
        // Both places count: frames still in the outbox and bytes the socket has taken but not yet
        // written. With no connections the condition holds at once.
        if (std::all_of(m_connections.begin(), m_connections.end(), [](const auto& entry) {
                return entry->outbox.empty() && entry->socket->bytesToWrite() == 0;
            })) {
            finishShutdown();
        }
    };
    for (auto& connection : m_connections) {
        connection->helloTimer.stop();
        // Qt calls slots in the order they were connected, so the writeQueued slot from accept
        // refills the socket before this check looks at it.
        connect(connection->socket, &QLocalSocket::bytesWritten, this, finishWhenDrained);
        connection->socket->flush();
    }
    m_shutdownGrace.start();
    // Called directly as well, because with nothing left to send no bytesWritten signal would come
    // and the end would wait for the grace timer.
    finishWhenDrained();
}

void AgentServer::finishShutdown() {
    // The grace timer and the drain check can both lead here, and the check can succeed more than
    // once; the flag keeps the two signals below to a single emission, servingEnded before
    // finished.
    if (m_finished) {
        return;
    }
    m_finished = true;
    m_shutdownGrace.stop();
    // The connections close as the process exits, so a client that sees its connection end knows this
    // agent is gone.
    emit servingEnded();
    emit finished();
}

} // namespace vesko::agent
