#pragma once

#include "vesko_core/framing.h"
#include "vesko_core/json.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace vesko::native_host {

// The agent could not be reached, closed the connection, answered with an error or not in time.
class AgentLinkError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The host's connection to the agent socket, in the agent's own frames. It opens on the first message,
// says {"role": "nativeHost", "origin": origin} first, and stays open between messages; after any
// failure it is closed, and the next message connects afresh.
class AgentLink {
public:
    using Clock = std::chrono::steady_clock;

    // Frames from the agent longer than this end the connection. Replies that reach the browser are far
    // shorter; the cap only bounds what a runaway peer can make the host hold.
    static constexpr std::size_t maxAgentFrameBytes = 16 * 1024 * 1024;

    AgentLink(std::string socketPath, std::string origin);
    ~AgentLink();

    AgentLink(const AgentLink&) = delete;
    AgentLink& operator=(const AgentLink&) = delete;

    // Sends {"method": "extensionMessage", "params": {"message": message}} and returns the "result"
    // object of the agent's answer, connecting first when no connection is open. Every wait ends by
    // `deadline`. Throws AgentLinkError, and closes the connection then.
    Json extensionMessage(const Json& message, Clock::time_point deadline);

private:
    void connect(Clock::time_point deadline);
    // Takes in whatever the agent sent while the host was idle; false when it has closed meanwhile.
    bool stillOpen();
    void sendAll(std::string_view bytes, Clock::time_point deadline);
    Json awaitResult(std::int64_t id, Clock::time_point deadline);
    // Reads what has arrived into the decoder; false when the agent closed the connection.
    bool receive();
    // Waits until the socket is ready for `events` or the deadline passes; false on time-out.
    bool waitFor(short events, Clock::time_point deadline, std::string_view waitingFor);
    void close();

    std::string m_socketPath;
    std::string m_origin;
    int m_socket = -1;
    std::optional<FrameDecoder> m_decoder;
    std::deque<Json> m_frames;
    std::int64_t m_nextId = 1;
};

} // namespace vesko::native_host
