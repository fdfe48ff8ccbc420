#pragma once

#include "json.h"
#include "paths.h"

#include <QLocalSocket>
#include <chrono>
#include <memory>
#include <qcoro/qcorotask.h>
#include <string>

namespace vesko {

// The sentence a failed connection attempt is reported with: the socket's path and, in plain words,
// why (an unfinished attempt counts as a timeout).
std::string connectFailure(const std::string& socketPath, QLocalSocket::LocalSocketError error);

// One connected socket to the agent: frames are written to it and its incoming bytes are the stream
// that the frame decoder reads.
class AgentTransport {
public:
    static constexpr std::chrono::milliseconds connectTimeout{500};

    // Coroutines take their arguments by value: references would dangle across a suspension.
    // Connects to the agent's socket and writes `hello` as the first frame, without waiting for an
    // answer. Fails with SocketError when the socket is missing, refuses, or does not answer in time.
    static QCoro::Task<std::unique_ptr<AgentTransport>> connect(AgentPaths paths, Json hello);

    explicit AgentTransport(std::unique_ptr<QLocalSocket> socket)
        : m_socket(std::move(socket)) {}

    QLocalSocket& socket() { return *m_socket; }
    std::unique_ptr<QLocalSocket> takeSocket() { return std::move(m_socket); }

private:
    std::unique_ptr<QLocalSocket> m_socket;
};

} // namespace vesko
