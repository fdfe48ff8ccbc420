#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <QString>
#include <QTimer>
#include <memory>

namespace vesko::agent {

// Listens on a Unix-domain socket and hands over each accepted connection's descriptor. Unlike
// QLocalServer it keeps listening when accepting fails: out of descriptors, it logs once, pauses accepting
// for a moment and then tries again, so the socket stays reachable once descriptors are free.
class SocketListener : public QObject {
    Q_OBJECT

public:
    // How long accepting pauses after running out of descriptors.
    static constexpr int retryMs = 1000;

    explicit SocketListener(QObject* parent = nullptr);
    ~SocketListener() override;

    // Replaces a file at `path` and listens there, reachable by the user alone.
    bool listen(const QString& path, QString* error);
    // Stops listening and removes the socket file.
    void close();

signals:
    // A new connection, non-blocking and closed on exec; the receiver owns the descriptor.
    void accepted(int descriptor);

private:
    void acceptPending();

    int m_fd = -1;
    QString m_path;
    std::unique_ptr<QSocketNotifier> m_notifier;
    QTimer m_retry;
    bool m_exhausted = false;
};

} // namespace vesko::agent
