#include "agent_transport.h"

#include "agent_errors.h"
#include "framing.h"

#include <qcoro/qcorolocalsocket.h>

namespace vesko {

QCoro::Task<std::unique_ptr<AgentTransport>> AgentTransport::connect(AgentPaths paths, Json hello) {
    auto socket = std::make_unique<QLocalSocket>();
    socket->setServerName(QString::fromStdString(paths.socket()));
    const bool connected = co_await qCoro(*socket).connectToServer(QIODevice::ReadWrite, connectTimeout);
    if (!connected) {
        const bool timedOut = socket->error() == QLocalSocket::SocketTimeoutError ||
                              socket->error() == QLocalSocket::UnknownSocketError;
        const QString reason = timedOut ? QStringLiteral("timed out") : socket->errorString();
        socket->abort();
        throw SocketError("Could not connect to " + paths.socket() + ": " + reason.toStdString());
    }
    const std::string frame = encodeFrame(hello);
    socket->write(frame.data(), static_cast<qint64>(frame.size()));
    co_return std::make_unique<AgentTransport>(std::move(socket));
}

} // namespace vesko
