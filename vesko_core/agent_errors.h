#pragma once

#include <stdexcept>
#include <string>

namespace vesko {

// An error reply from the agent; the message is the agent's own, shown to the user as it stands.
class AgentError : public std::runtime_error {
public:
    explicit AgentError(const std::string& message)
        : std::runtime_error(message) {}
    std::string message() const { return what(); }
};

// An operation that the current state does not allow, such as a call on a closed connection.
// Its text form is "Bad state: " followed by the message.
class StateError : public std::logic_error {
public:
    explicit StateError(const std::string& message)
        : std::logic_error("Bad state: " + message)
        , m_message(message) {}
    const std::string& message() const { return m_message; }

private:
    std::string m_message;
};

// The socket could not be reached: missing, refusing, or not answering in time. The launcher takes this
// as a sign that the agent is not running.
class SocketError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

inline const std::string notConnectedMessage = "Not connected to the agent";
inline const std::string disconnectedMessage = "Disconnected from the agent";

} // namespace vesko
