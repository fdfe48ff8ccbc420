/*
 * Accepts connections on a Unix-domain socket from the Qt event loop. listen() creates the socket
 * and a notifier, which calls acceptPending() whenever connections wait; that empties the queue
 * and emits accepted() for each. When descriptors or memory run out, the notifier is switched off
 * and m_retry takes over until accepting works again.
 */
#include "socket_listener.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace vesko::agent {

SocketListener::SocketListener(QObject* parent)
    : QObject(parent) {
    m_retry.setSingleShot(true);
    m_retry.setInterval(retryMs);
    connect(&m_retry, &QTimer::timeout, this, [this] {
        if (m_notifier) {
            m_notifier->setEnabled(true);
            // Tries at once instead of waiting for the notifier; if resources are still short,
            // acceptPending() switches it off and starts the timer again.
            acceptPending();
        }
    });
}

SocketListener::~SocketListener() {
    close();
}

bool SocketListener::listen(const QString& path, QString* error) {
    const auto fail = [&](const char* what) {
        // The message is made before the descriptor is closed, because close() may change errno.
        if (error != nullptr) {
            *error = QStringLiteral("%1: %2").arg(QLatin1String(what),
                                                  QString::fromLocal8Bit(std::strerror(errno)));
        }
        if (m_fd >= 0) {
            ::close(m_fd);
            m_fd = -1;
        }
        return false;
    };
    const QByteArray encoded = QFile::encodeName(path);
    sockaddr_un address{};
    // Equality is refused too, to leave room for the terminating zero: a 108-byte sun_path takes
    // 107 bytes of path.
    if (static_cast<std::size_t>(encoded.size()) >= sizeof address.sun_path) {
        errno = ENAMETOOLONG;
        return fail("the socket path is too long");
    }
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, encoded.constData(), static_cast<std::size_t>(encoded.size()));

    // Non-blocking, because acceptPending() accepts until nothing is left and would otherwise hang
    // there.
    m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (m_fd < 0) {
        return fail("socket");
    }
    ::unlink(encoded.constData());
    // Owner-only from the moment the file exists.
    const mode_t previous = ::umask(0077);
    const int bound = ::bind(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    ::umask(previous);
    if (bound != 0) {
        return fail("bind");
    }
    if (::listen(m_fd, SOMAXCONN) != 0) {
        return fail("listen");
    }
    m_path = path;
    m_notifier = std::make_unique<QSocketNotifier>(m_fd, QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &SocketListener::acceptPending);
    return true;
}

void SocketListener::close() {
    m_retry.stop();
    if (m_notifier) {
        // This may run from the notifier's own signal.
        m_notifier->setEnabled(false);
        m_notifier.release()->deleteLater();
    }
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
        ::unlink(QFile::encodeName(m_path).constData());
    }
}

void SocketListener::acceptPending() {
    // The descriptor is checked on each round because a receiver of accepted() may call close().
    while (m_fd >= 0) {
        const int descriptor = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (descriptor >= 0) {
            if (m_exhausted) {
                m_exhausted = false;
                qInfo("Accepting connections again.");
            }
            emit accepted(descriptor);
            continue;
        }
        // These errors concern one attempt or one connection only; others may still be waiting.
        if (errno == EINTR || errno == ECONNABORTED) {
            continue;
        }
        if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
            // The connection stays queued; accepting again at once would only spin.
            if (!m_exhausted) {
                m_exhausted = true;
                qWarning("Can't accept a connection (%s); trying again in %d ms.", std::strerror(errno),
                         retryMs);
            }
            // The notifier would keep firing while a connection is queued, so it stays off until
            // m_retry fires.
            m_notifier->setEnabled(false);
            m_retry.start();
        }
        return;
    }
}

} // namespace vesko::agent
