/*
 * Opens the agent connection: a coroutine starts a local socket, waits only if the attempt is
 * still under way, then either throws SocketError or writes the hello and hands the socket to a
 * new AgentTransport. The hello is written before the transport exists, so it precedes any frame
 * the caller sends. On failure, connectFailure turns the socket error into the exception's text.
 */
#include "agent_transport.h"

#include "agent_errors.h"
#include "framing.h"

#include <qcoro/qcorolocalsocket.h>

namespace vesko {

std::string connectFailure(const std::string& socketPath, QLocalSocket::LocalSocketError error) {
    const char* reason = "the connection failed";
    switch (error) {
    case QLocalSocket::ServerNotFoundError:
        reason = "the agent isn't running";
        break;
    case QLocalSocket::ConnectionRefusedError:
        reason = "the agent isn't accepting connections";
        break;
    case QLocalSocket::PeerClosedError:
        reason = "the agent closed the connection";
        break;
    case QLocalSocket::SocketAccessError:
        reason = "permission denied";
        break;
    case QLocalSocket::SocketResourceError:
        reason = "the system has no room for another connection";
        break;
    case QLocalSocket::UnknownSocketError:
    case QLocalSocket::SocketTimeoutError:
        reason = "the agent did not answer in time";
        break;
    case QLocalSocket::UnsupportedSocketOperationError:
        reason = "this system does not support the connection";
        break;
    // These keep the general reason that `reason` starts with.
    case QLocalSocket::DatagramTooLargeError:
    case QLocalSocket::ConnectionError:
    case QLocalSocket::OperationError:
        break;
    }
    return "Could not connect to " + socketPath + ": " + reason;
}

QCoro::Task<std::unique_ptr<AgentTransport>> AgentTransport::connect(AgentPaths paths, Json hello) {
    auto socket = std::make_unique<QLocalSocket>();
    // A missing or refusing socket fails inside connectToServer; only a connection still being made is
    // awaited, for at most the limit.
    socket->connectToServer(QString::fromStdString(paths.socket()));
    if (socket->state() == QLocalSocket::ConnectingState) {
        co_await qCoro(*socket).waitForConnected(connectTimeout);
    }

    // The state decides, not the wait's result, because an attempt that settled at once skips the
    // wait.
    if (socket->state() != QLocalSocket::ConnectedState) {
        // Still connecting means the 500 ms ran out, so the error becomes SocketTimeoutError. This
        // has to be worked out before abort(), which ends the connecting state.
        const QLocalSocket::LocalSocketError error = socket->state() == QLocalSocket::ConnectingState
                                                         ? QLocalSocket::SocketTimeoutError
                                                         : socket->error();
        socket->abort();
        throw SocketError(connectFailure(paths.socket(), error));
    }
    const std::string frame = encodeFrame(hello);
    socket->write(frame.data(), static_cast<qint64>(frame.size()));
    co_return std::make_unique<AgentTransport>(std::move(socket));
}

} // namespace vesko
