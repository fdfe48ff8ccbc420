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

// A scriptable agent on a local socket: it records every frame the app sends and answers only what the
// test tells it to, when the test tells it to.
class FakeAgentPeer : public QObject {
    Q_OBJECT

public:
    explicit FakeAgentPeer(const QString& socketPath, QObject* parent = nullptr);

    // When set, every request (a frame with a "method" and an "id") is answered at once with the reply
    // this returns; nullopt leaves the request unanswered.
    std::function<std::optional<Json>(const Json& request)> autoReply;

    bool isListening() const { return m_server.isListening(); }
    bool hasConnection() const { return m_connection != nullptr; }
    // How many connections the app has closed so far.
    int disconnections() const { return m_disconnections; }

    // Frames received on the current connection, the hello first.
    const std::vector<Json>& received() const { return m_received; }

    // Runs the event loop until a connection arrives or `count` frames have been received.
    bool waitForConnection(int timeoutMs = 2000);
    bool waitForReceived(std::size_t count, int timeoutMs = 2000);

    void send(const Json& message);
    void sendRaw(const QByteArray& bytes);
    void closeConnection();

    // A reply {"jsonrpc": "2.0", "id": id, "result": result}.
    static Json resultReply(const Json& id, const Json& result);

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
