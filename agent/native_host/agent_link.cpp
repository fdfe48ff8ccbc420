/*
 * Carries JSON messages to the agent over a Unix stream socket, one request at a time, and waits
 * for each answer until the caller's deadline. The connection is opened by the first message and
 * kept for later ones. Received bytes pass through the decoder into a queue of frames, from which
 * the answer with the request's id is picked. A failed exchange closes the connection, so the next
 * message starts on a new one.
 */
#include "agent_link.h"

#include "vesko_core/agent_protocol.h"

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace vesko::native_host {

namespace {

// A full listen queue refuses at once; the agent drains it quickly, so connecting is retried this often.
constexpr std::chrono::milliseconds connectRetryPause{20};

// Reads errno, so it must be called before another library call can overwrite it.
std::string systemError(std::string_view what) {
    return std::string(what) + ": " + std::strerror(errno);
}

} // namespace

AgentLink::AgentLink(std::string socketPath, std::string origin)
    : m_socketPath(std::move(socketPath))
    , m_origin(std::move(origin)) {}

AgentLink::~AgentLink() {
    close();
}

// Returns the result object of the agent's answer, or throws AgentLinkError. A message that fails
// is not sent again here; that choice is left to the caller.
Json AgentLink::extensionMessage(const Json& message, Clock::time_point deadline) {
    try {
        if (m_socket >= 0 && !stillOpen()) {
            close();
        }
        std::string frames;
        // On a new connection the hello goes out in the same buffer, ahead of the request, and no
        // reply to it is awaited.
        if (m_socket < 0) {
            connect(deadline);
            frames = encodeFrame(Json{{protocol::helloRoleKey, protocol::helloNativeHostRole},
                                      {protocol::helloOriginKey, m_origin}});
        }
        const std::int64_t id = m_nextId++;
        frames += encodeFrame(Json{{"jsonrpc", protocol::jsonRpcVersion},
                                   {"id", id},
                                   {"method", protocol::method::extensionMessage},
                                   {"params", {{"message", message}}}});
        sendAll(frames, deadline);
        return awaitResult(id, deadline);
    } catch (const AgentLinkError&) {
        // After a timeout, half a frame may have been sent or an answer may still be on its way.
        // Closing keeps the next message from landing in the middle of that stream.
        close();
        throw;
    } catch (const FrameFormatError& error) {
        close();
        throw AgentLinkError(std::string("the agent sent a malformed frame: ") + error.what());
    }
}

void AgentLink::connect(Clock::time_point deadline) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path needs room for its terminating null, which the copy below includes. With a 108-byte
    // sun_path the longest path that fits has 107 characters.
    if (m_socketPath.size() >= sizeof address.sun_path) {
        throw AgentLinkError("the agent's socket path is too long: " + m_socketPath);
    }
    std::memcpy(address.sun_path, m_socketPath.c_str(), m_socketPath.size() + 1);

    // Non-blocking, so that waiting to send or receive happens in poll, where the deadline
    // applies.
    m_socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (m_socket < 0) {
        throw AgentLinkError(systemError("could not make a socket"));
    }
    while (::connect(m_socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        if (errno == EINTR) {
            continue;
        }
        // Retries only if the pause ends before the deadline: with 15 ms left it gives up instead
        // of sleeping 20. The throw below leaves the socket open for extensionMessage to close.
        if (errno == EAGAIN && Clock::now() + connectRetryPause < deadline) {
            std::this_thread::sleep_for(connectRetryPause);
            continue;
        }
        throw AgentLinkError(systemError("could not connect to " + m_socketPath));
    }
    // A fresh decoder, so that a partial frame from an earlier connection can't be joined to bytes
    // from this one.
    m_decoder.emplace(maxAgentFrameBytes);
    m_frames.clear();
}

bool AgentLink::stillOpen() {
    // A connection that broke while the host was idle is replaced, not reported.
    try {
        // A zero timeout makes poll a check without waiting. The loop reads whatever came in while
        // idle until nothing is left or the end of the stream shows up.
        pollfd ready{m_socket, POLLIN, 0};
        while (::poll(&ready, 1, 0) > 0) {
            if (!receive()) {
                return false;
            }
            ready.revents = 0;
        }
        return true;
    } catch (const AgentLinkError&) {
        return false;
    } catch (const FrameFormatError&) {
        return false;
    }
}

void AgentLink::sendAll(std::string_view bytes, Clock::time_point deadline) {
    while (!bytes.empty()) {
        // send may take only part of the bytes: 60 of 100 leaves 40 for the next round.
        // MSG_NOSIGNAL turns a closed peer into an error instead of a SIGPIPE that would end the
        // process.
        const ssize_t count = ::send(m_socket, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (count >= 0) {
            bytes.remove_prefix(static_cast<std::size_t>(count));
        } else if (errno == EAGAIN) {
            if (!waitFor(POLLOUT, deadline, "to take the message")) {
                throw AgentLinkError("the agent did not take the message in time");
            }
        } else if (errno != EINTR) {
            throw AgentLinkError(systemError("could not send to the agent"));
        }
    }
}

Json AgentLink::awaitResult(std::int64_t id, Clock::time_point deadline) {
    while (true) {
        // Queued frames are looked at before polling, because one read can bring several. Polling
        // first could wait for bytes that have already arrived.
        while (!m_frames.empty()) {
            Json frame = std::move(m_frames.front());
            m_frames.pop_front();
            // Anything else the agent sends, a notification or a late answer, is not this message's.
            if (!frame.is_object() || frame.value("id", Json()) != Json(id)) {
                continue;
            }
            if (const auto error = frame.find("error"); error != frame.end()) {
                const Json text = error->is_object() ? error->value("message", Json()) : Json();
                throw AgentLinkError("the agent refused the message: " +
                                     (text.is_string() ? text.get<std::string>() : error->dump()));
            }
            const auto result = frame.find("result");
            if (result == frame.end() || !result->is_object()) {
                throw AgentLinkError("the agent's answer has no result object");
            }
            return std::move(*result);
        }
        if (!waitFor(POLLIN, deadline, "an answer")) {
            throw AgentLinkError("the agent did not answer in time");
        }
        if (!receive()) {
            throw AgentLinkError("the agent closed the connection");
        }
    }
}

// Does one successful read per call. False means that the agent closed its end; true doesn't
// promise a whole frame, as a chunk may hold only part of one.
bool AgentLink::receive() {
    char buffer[64 * 1024];
    while (true) {
        const ssize_t count = ::recv(m_socket, buffer, sizeof buffer, 0);
        if (count > 0) {
            m_decoder->push(std::string_view(buffer, static_cast<std::size_t>(count)),
                            [this](Json frame) { m_frames.push_back(std::move(frame)); });
            return true;
        }
        if (count == 0) {
            return false;
        }
        // Nothing to read is not a failure; the caller goes back to poll.
        if (errno == EAGAIN) {
            return true;
        }
        if (errno != EINTR) {
            throw AgentLinkError(systemError("could not read from the agent"));
        }
    }
}

bool AgentLink::waitFor(short events, Clock::time_point deadline, std::string_view waitingFor) {
    while (true) {
        // Rounded up: 0.4 ms left becomes 1, where rounding down would report a timeout early. It
        // is worked out again on each round, so interrupting signals can't stretch the wait.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            return false;
        }
        pollfd ready{m_socket, events, 0};
        const int count = ::poll(&ready, 1, static_cast<int>(left.count()));
        if (count > 0) {
            return true;
        }
        if (count < 0 && errno != EINTR) {
            throw AgentLinkError(systemError("could not wait for " + std::string(waitingFor)));
        }
    }
}

// Can be called repeatedly. The id counter is left alone, so ids keep rising across connections.
void AgentLink::close() {
    if (m_socket >= 0) {
        ::close(m_socket);
        m_socket = -1;
    }
    m_decoder.reset();
    m_frames.clear();
}

} // namespace vesko::native_host
