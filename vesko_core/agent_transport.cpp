#include "agent_transport.h"

#include "agent_errors.h"
#include "framing.h"
#include "one_shot.h"

#include <QTimer>

namespace vesko {

QCoro::Task<std::unique_ptr<AgentTransport>> AgentTransport::connect(AgentPaths paths, Json hello) {
    auto socket = std::make_unique<QLocalSocket>();
    // Settles on the first of: connected, an error (a missing or refusing socket fails at once), the limit.
    auto settled = std::make_shared<OneShot>();
    QObject::connect(socket.get(), &QLocalSocket::connected, socket.get(), [settled] { settled->fire(); });
    QObject::connect(socket.get(), &QLocalSocket::errorOccurred, socket.get(),
                     [settled] { settled->fire(); });
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &limit, [settled] { settled->fire(); });
    limit.start(connectTimeout);

    socket->connectToServer(QString::fromStdString(paths.socket()));
    if (socket->state() == QLocalSocket::ConnectedState) {
        settled->fire();
    }
    co_await *settled;
    socket->disconnect();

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
