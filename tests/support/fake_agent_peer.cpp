#include "fake_agent_peer.h"

#include "wait_until.h"

namespace vesko::testing {

FakeAgentPeer::FakeAgentPeer(const QString& socketPath, QObject* parent)
    : QObject(parent) {
    QLocalServer::removeServer(socketPath);
    m_server.listen(socketPath);
    connect(&m_server, &QLocalServer::newConnection, this, &FakeAgentPeer::accept);
}

FakeAgentPeer::AutoReply FakeAgentPeer::answeringWith(Json result) {
    return [result = std::move(result)](const Json& request) { return resultReply(request["id"], result); };
}

bool FakeAgentPeer::waitForConnection(int timeoutMs) {
    return waitUntil([this] { return m_connection != nullptr; }, timeoutMs);
}

bool FakeAgentPeer::waitForReceived(std::size_t count, int timeoutMs) {
    return waitUntil([this, count] { return m_received.size() >= count; }, timeoutMs);
}

bool FakeAgentPeer::waitForDisconnections(int count, int timeoutMs) {
    return waitUntil([this, count] { return m_disconnections >= count; }, timeoutMs);
}

void FakeAgentPeer::send(const Json& message) {
    const std::string frame = encodeFrame(message);
    sendRaw(QByteArray(frame.data(), static_cast<qsizetype>(frame.size())));
}

void FakeAgentPeer::sendRaw(const QByteArray& bytes) {
    if (m_connection) {
        m_connection->write(bytes);
        m_connection->flush();
    }
}

void FakeAgentPeer::notifyState(const Json& document) {
    send(Json{{"jsonrpc", "2.0"}, {"method", "stateChanged"}, {"params", document}});
}

void FakeAgentPeer::closeConnection() {
    if (m_connection) {
        m_connection->disconnectFromServer();
    }
}

void FakeAgentPeer::stopListening() {
    m_server.close();
    closeConnection();
}

Json FakeAgentPeer::resultReply(const Json& id, const Json& result) {
    return Json{{"jsonrpc", "2.0"}, {"id", id}, {"result", result}};
}

Json FakeAgentPeer::errorReply(const Json& id, const std::string& message) {
    return Json{{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", -32000}, {"message", message}}}};
}

void FakeAgentPeer::accept() {
    while (QLocalSocket* connection = m_server.nextPendingConnection()) {
        if (m_connection) {
            m_connection->deleteLater();
        }
        m_connection = connection;
        m_received.clear();
        m_decoder = FrameDecoder();
        // A replaced connection may still deliver bytes; only the current one is read.
        connect(connection, &QLocalSocket::readyRead, this, [this, connection] {
            if (connection == m_connection) {
                readAvailable();
            }
        });
        connect(connection, &QLocalSocket::disconnected, this, [this] { ++m_disconnections; });
    }
}

void FakeAgentPeer::readAvailable() {
    const QByteArray chunk = m_connection->readAll();
    m_decoder.push(std::string_view(chunk.constData(), static_cast<std::size_t>(chunk.size())),
                   [this](Json message) {
                       m_received.push_back(message);
                       if (autoReply && message.contains("method") && message.contains("id")) {
                           if (auto reply = autoReply(message)) {
                               send(*reply);
                           }
                       }
                   });
}

} // namespace vesko::testing
