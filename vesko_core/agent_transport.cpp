#include "agent_transport.h"

#include "agent_errors.h"
#include "framing.h"

#include <qcoro/qcorolocalsocket.h>

namespace vesko {

QCoro::Task<std::unique_ptr<AgentTransport>> AgentTransport::connect(AgentPaths paths, Json hello) {
    auto socket = std::make_unique<QLocalSocket>();
    // A missing or refusing socket fails inside connectToServer; only a connection still being made is
    // awaited, for at most the limit.
    socket->connectToServer(QString::fromStdString(paths.socket()));
    if (socket->state() == QLocalSocket::ConnectingState) {
        co_await qCoro(*socket).waitForConnected(connectTimeout);
    }

    if (socket->state() != QLocalSocket::ConnectedState) {
        const QString reason = socket->error() == QLocalSocket::UnknownSocketError ||
                                       socket->state() == QLocalSocket::ConnectingState
                                   ? QStringLiteral("timed out")
                                   : socket->errorString();
        socket->abort();
        throw SocketError("Could not connect to " + paths.socket() + ": " + reason.toStdString());
    }
    const std::string frame = encodeFrame(hello);
    socket->write(frame.data(), static_cast<qint64>(frame.size()));
    co_return std::make_unique<AgentTransport>(std::move(socket));
}

} // namespace vesko
