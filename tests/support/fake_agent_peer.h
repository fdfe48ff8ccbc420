#pragma once

#include "vesko_core/framing.h"
#include "vesko_core/json.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <functional>
#include <optional>
#include <vector>

namespace vesko::testing {

// A scriptable agent on a local socket, for tests, the gallery and benchmarks: it records every frame
// the app sends and answers only what its owner tells it to, when its owner tells it to. It runs on
// the caller's event loop and needs no test framework.
class FakeAgentPeer : public QObject {
    Q_OBJECT

public:
    // The reply to a request (a frame with a "method" and an "id"); nullopt leaves it unanswered, so
    // that the owner can answer later with `send`, or never.
    using AutoReply = std::function<std::optional<Json>(const Json& request)>;

    explicit FakeAgentPeer(const QString& socketPath, QObject* parent = nullptr);

    // When set, every request is answered at once with what this returns.
    AutoReply autoReply;

    // A reply that answers every request with `result`, as an agent that only serves its state does.
    static AutoReply answeringWith(Json result);

    bool isListening() const { return m_server.isListening(); }
    bool hasConnection() const { return m_connection != nullptr; }
    // How many connections have closed so far, from either side.
    int disconnections() const { return m_disconnections; }

    // Frames received on the current connection, the hello first.
    const std::vector<Json>& received() const { return m_received; }

    // Run the event loop until a connection arrives, `count` frames have been received on the current
    // one, or `count` connections have closed; false when that did not happen in time.
    bool waitForConnection(int timeoutMs = 2000);
    bool waitForReceived(std::size_t count, int timeoutMs = 2000);
    bool waitForDisconnections(int count, int timeoutMs = 2000);

    void send(const Json& message);
    // Bytes as they stand, for frames that are not well formed.
    void sendRaw(const QByteArray& bytes);
    // The "stateChanged" notification carrying `document`.
    void notifyState(const Json& document);

    // Drops the current connection, as an agent that exits does.
    void closeConnection();
    // Stops accepting connections and drops the current one: the agent is gone for good.
    void stopListening();

    // {"jsonrpc": "2.0", "id": id, "result": result}
    static Json resultReply(const Json& id, const Json& result);
    // {"jsonrpc": "2.0", "id": id, "error": {"code": -32000, "message": message}}
    static Json errorReply(const Json& id, const std::string& message);

private:
    void accept();
    void readAvailable();

    QLocalServer m_server;
    QPointer<QLocalSocket> m_connection;
    FrameDecoder m_decoder;
    std::vector<Json> m_received;
    int m_disconnections = 0;
};

} // namespace vesko::testing
