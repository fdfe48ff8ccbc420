#pragma once

#include "agent_protocol.h"
#include "agent_transport.h"
#include "framing.h"
#include "json.h"
#include "parsed_json.h"
#include "paths.h"

#include <QObject>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <span>
#include <string>
#include <unordered_map>

namespace vesko {

// JSON-RPC 2.0 over the agent socket: numbered calls with pending replies, error replies raised as
// AgentError, and the agent's state notifications emitted as `states`. A client is never reopened;
// once closed, every call fails with StateError "Not connected to the agent".
//
// Frames are parsed by simdjson straight from the read buffer. When one read completes several frames,
// every reply still completes its call, but a state notification followed by a newer one is only
// classified and then skipped: its body is neither parsed nor checked.
//
// Owners delete a client with deleteLater(): its signals may be on the stack when they decide to. A client
// deleted from one of its callbacks all the same touches nothing of itself afterwards.
class AgentClient : public QObject {
    Q_OBJECT

public:
    // Connects with the hello {"role": "app"} and starts reading. Fails with SocketError.
    static QCoro::Task<std::unique_ptr<AgentClient>> connect(AgentPaths paths);

    explicit AgentClient(std::unique_ptr<AgentTransport> transport, QObject* parent = nullptr);
    ~AgentClient() override;

    // The reply's result as parsed, sharing the reply's document; null when it has none. Fails with
    // AgentError for an error reply, and with StateError when the client is closed or closes before the
    // reply arrives.
    QCoro::Task<ParsedJson> callParsed(std::string method, Json params = Json::object());
    // The same result converted to a Json value.
    QCoro::Task<Json> call(std::string method, Json params = Json::object());

    // The current state document; it is also emitted on `states`. Fails with TypeError when the result
    // is not an object.
    QCoro::Task<ParsedJson> getState();

    bool isClosed() const { return m_closed; }

    // Completes once the client has closed, at once when it already has.
    QCoro::Task<> done();

    // Flushes and shuts the socket, waits for that, then closes the client.
    QCoro::Task<> close();

signals:
    // Each state document, from a getState reply or a state notification, in arrival order.
    void states(const vesko::ParsedJson& document);
    // Emitted once, when the client closes.
    void closed();

private:
    struct PendingReply;

    void readAvailable();
    void handlePayloads(std::span<const std::string_view> payloads);
    void handleMessage(const ParsedJson& message);
    void closeStep();

    std::unique_ptr<QLocalSocket> m_socket;
    // Shared with a chunk being decoded, which may outlive the client when a reply's awaiter deletes it.
    std::shared_ptr<FrameDecoder> m_decoder = std::make_shared<FrameDecoder>(protocol::maximumFrameBytes);
    std::unordered_map<std::int64_t, std::shared_ptr<PendingReply>> m_pending;
    std::int64_t m_nextId = 1;
    bool m_closed = false;
};

} // namespace vesko

Q_DECLARE_METATYPE(vesko::Json)
Q_DECLARE_METATYPE(vesko::ParsedJson)
