#include "agent_server.h"

#include "vesko_core/agent_protocol.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace vesko::agent {

namespace {

// The wake-up is never set further ahead than this, so a change of the wall clock is caught up soon.
constexpr std::int64_t maximumSleepMs = 60'000;
constexpr int shutdownWaitMs = 2000;

// The state document's text with "now" in front: `body` is the document without it.
std::string withNow(std::int64_t now, const std::string& body) {
    std::string text = "{\"now\":" + std::to_string(now);
    if (body.size() > 2) {
        text += ',';
    }
    text.append(body, 1);
    return text;
}

} // namespace

AgentServer::AgentServer(AgentService& service, QString socketPath, QString safariFolder, QObject* parent)
    : QObject(parent)
    , m_service(service)
    , m_socketPath(std::move(socketPath))
    , m_safari(service, std::move(safariFolder), [this] { publishNow(); }) {
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&m_server, &QLocalServer::newConnection, this, &AgentServer::accept);
    m_wakeTimer.setSingleShot(true);
    m_wakeTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_wakeTimer, &QTimer::timeout, this, &AgentServer::wake);
    m_publishTimer.setSingleShot(true);
    m_publishTimer.setInterval(0);
    connect(&m_publishTimer, &QTimer::timeout, this, &AgentServer::flushPublish);
    m_dataCheck.setSingleShot(true);
    m_dataCheck.setInterval(0);
    connect(&m_dataCheck, &QTimer::timeout, this, &AgentServer::dataDirectoryChanged);
    const auto scheduleCheck = [this] {
        if (!m_dataCheck.isActive()) {
            m_dataCheck.start();
        }
    };
    connect(&m_dataWatcher, &QFileSystemWatcher::directoryChanged, this, scheduleCheck);
    connect(&m_dataWatcher, &QFileSystemWatcher::fileChanged, this, scheduleCheck);
}

AgentServer::~AgentServer() {
    for (auto& connection : m_connections) {
        connection->socket->disconnect(this);
        connection->socket->abort();
        delete connection->socket;
    }
}

bool AgentServer::listen(QString* error) {
    // The instance lock is held, so a socket file left here belongs to an agent that is gone.
    QLocalServer::removeServer(m_socketPath);
    if (!m_server.listen(m_socketPath)) {
        if (error != nullptr) {
            *error = m_server.errorString();
        }
        return false;
    }
    QFile::setPermissions(m_socketPath, QFile::ReadOwner | QFile::WriteOwner);

    const QString browsers = m_service.browsersPath();
    m_dataWatcher.addPath(QFileInfo(browsers).absolutePath());
    if (QFile::exists(browsers)) {
        m_dataWatcher.addPath(browsers);
    }
    m_safari.start();
    publishNow();
    return true;
}

void AgentServer::accept() {
    while (QLocalSocket* socket = m_server.nextPendingConnection()) {
        if (m_shuttingDown) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        auto connection = std::make_unique<Connection>();
        const std::uint64_t serial = m_nextSerial++;
        connection->serial = serial;
        connection->socket = socket;
        m_connections.push_back(std::move(connection));
        connect(socket, &QLocalSocket::readyRead, this, [this, serial] { readFrom(serial); });
        // Queued: a socket may report its end while one of its frames is being handled.
        connect(
            socket, &QLocalSocket::disconnected, this, [this, serial] { drop(serial); },
            Qt::QueuedConnection);
        if (socket->bytesAvailable() > 0) {
            readFrom(serial);
        }
    }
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
    std::unique_ptr<Connection> owned = std::move(*found);
    m_connections.erase(found);
    owned->socket->disconnect(this);
    owned->socket->abort();
    owned->socket->deleteLater();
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
                                     if (connection->socket->state() != QLocalSocket::ConnectedState) {
                                         connection->decoder.stop();
                                     }
                                 });
    } catch (const FrameFormatError& error) {
        qWarning("Closed a connection that sent a malformed frame: %s", error.what());
        malformed = true;
    }
    if (!malformed && connection->decoder.pendingBytes() > maximumFrameBytes) {
        qWarning("Closed a connection that sent a frame of more than %zu bytes.", maximumFrameBytes);
        malformed = true;
    }
    if (malformed) {
        drop(serial);
    }
}

void AgentServer::handleFrame(Connection& connection, Json frame) {
    if (!connection.greeted) {
        const auto role = frame.is_object() ? frame.find(protocol::helloRoleKey) : frame.end();
        if (role == frame.end() || *role != protocol::helloAppRole) {
            qWarning("Closed a connection that did not start with {\"role\": \"app\"}.");
            connection.decoder.stop();
            connection.socket->disconnectFromServer();
            return;
        }
        connection.greeted = true;
        return;
    }
    if (m_shuttingDown) {
        return;
    }
    handleRequest(connection, frame);
}

void AgentServer::handleRequest(Connection& connection, const Json& request) {
    // Parts of the request are read in place: a request is outside input, and copying it costs a walk
    // of the whole tree.
    static const Json noId;
    static const Json noParams = Json::object();
    if (!request.is_object()) {
        replyError(connection, noId, ErrorCode::invalidRequest, "A request must be a JSON object.");
        return;
    }
    const auto idEntry = request.find("id");
    const bool hasId = idEntry != request.end();
    const Json& id = hasId ? *idEntry : noId;
    if (!id.is_number() && !id.is_string() && !id.is_null()) {
        replyError(connection, noId, ErrorCode::invalidRequest, "A request's id must be a number or text.");
        return;
    }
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
        if (hasId) {
            reply(connection, id, "true");
        }
        beginShutdown();
        return;
    }

    MethodOutcome outcome;
    try {
        outcome = m_service.call(name, params);
    } catch (const MethodError& error) {
        if (hasId) {
            replyError(connection, id, error.code(), error.what());
        }
        publishNow();
        return;
    } catch (const std::exception& error) {
        qWarning("The method %s failed: %s", name.c_str(), error.what());
        if (hasId) {
            replyError(connection, id, ErrorCode::internalError,
                       "Vesko's agent ran into a problem: " + std::string(error.what()));
        }
        return;
    }

    const std::int64_t now = m_service.now();
    const std::string body = m_service.stateText(now);
    if (hasId) {
        std::string result = withNow(now, body);
        if (outcome.createdProfileId) {
            result.pop_back();
            result += ",\"createdProfileId\":" + Json(*outcome.createdProfileId).dump() + "}";
        }
        reply(connection, id, result);
        connection.socket->flush();
        // The reply carries the whole new state: the notification of this change need not repeat it.
        connection.repliedBody = body;
    }
    publish(now, std::move(body));
}

void AgentServer::reply(Connection& connection, const Json& id, const std::string& resultText) {
    send(connection, "{\"jsonrpc\":\"2.0\",\"id\":" + id.dump() + ",\"result\":" + resultText + "}");
}

void AgentServer::replyError(Connection& connection, const Json& id, ErrorCode code,
                             const std::string& message) {
    Json error = Json::object();
    error["code"] = static_cast<int>(code);
    error["message"] = message;
    Json reply = Json::object();
    reply["jsonrpc"] = protocol::jsonRpcVersion;
    reply["id"] = id;
    reply["error"] = std::move(error);
    send(connection, reply.dump(-1, ' ', false, Json::error_handler_t::replace));
}

void AgentServer::send(Connection& connection, const std::string& payload) {
    const std::string frame = encodeFrameText(payload);
    connection.socket->write(frame.data(), static_cast<qint64>(frame.size()));
}

void AgentServer::publish(std::int64_t now, std::string body) {
    if (m_shuttingDown) {
        return;
    }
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
    if (m_pendingBody != m_publishedBody) {
        m_publishedBody = m_pendingBody;
        const std::string notification = "{\"jsonrpc\":\"2.0\",\"method\":\"" +
                                         std::string(protocol::stateChanged) +
                                         "\",\"params\":" + withNow(now, m_pendingBody) + "}";
        for (auto& connection : m_connections) {
            if (connection->greeted && connection->socket->state() == QLocalSocket::ConnectedState &&
                connection->repliedBody != m_pendingBody) {
                send(*connection, notification);
                connection->socket->flush();
            }
        }
        m_safari.syncPolicy();
    }
    const std::int64_t delay = std::clamp<std::int64_t>(m_service.nextWake(now) - now, 1, maximumSleepMs);
    m_wakeTimer.start(static_cast<int>(delay));
}

void AgentServer::publishNow() {
    const std::int64_t now = m_service.now();
    publish(now, m_service.stateText(now));
}

void AgentServer::wake() {
    m_service.advance(m_service.now());
    publishNow();
}

void AgentServer::dataDirectoryChanged() {
    const QString browsers = m_service.browsersPath();
    if (QFile::exists(browsers) && !m_dataWatcher.files().contains(browsers)) {
        m_dataWatcher.addPath(browsers);
    }
    if (m_service.reloadBrowsers()) {
        publishNow();
    }
}

void AgentServer::beginShutdown() {
    m_shuttingDown = true;
    m_wakeTimer.stop();
    m_publishTimer.stop();
    m_dataCheck.stop();
    m_dataWatcher.disconnect(this);
    m_safari.stop();
    m_server.close();
    // The replies go out before the end; the connections then close as the process exits, so a client that
    // sees its connection end knows this agent is gone.
    for (auto& connection : m_connections) {
        connection->socket->flush();
        while (connection->socket->bytesToWrite() > 0 &&
               connection->socket->waitForBytesWritten(shutdownWaitMs)) {
        }
    }
    emit servingEnded();
    emit finished();
}

} // namespace vesko::agent
