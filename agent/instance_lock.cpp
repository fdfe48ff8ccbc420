/*
 * Takes an exclusive flock without waiting and holds it through the open descriptor m_fd, which is
 * -1 while there is no lock. The winner writes its process id into the file, where holder() can
 * read it without having the lock.
 */
#include "instance_lock.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <unistd.h>

namespace vesko::agent {

InstanceLock::InstanceLock(QString path)
    : m_path(std::move(path)) {}

InstanceLock::~InstanceLock() {
    unlock();
}

InstanceLock::Result InstanceLock::tryLock() {
    // Opening the file again would count as a separate owner, and flock would report this object's
    // own lock as held by another.
    if (m_fd >= 0) {
        return Result::acquired;
    }
    const int fd = ::open(QFile::encodeName(m_path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        m_error = QString::fromLocal8Bit(std::strerror(errno));
        return Result::failed;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Kept at once, because close() may change errno.
        const int reason = errno;
        ::close(fd);
        if (reason == EWOULDBLOCK) {
            return Result::heldByAnother;
        }
        m_error = QString::fromLocal8Bit(std::strerror(reason));
        return Result::failed;
    }
    // Written after the lock is won, so that a loser does not wipe the holder's id.
    const std::string pid = std::to_string(static_cast<long long>(::getpid())) + "\n";
    if (::ftruncate(fd, 0) != 0 || ::write(fd, pid.data(), pid.size()) != static_cast<ssize_t>(pid.size())) {
        // The pid is only for messages; the lock itself holds.
    }
    m_fd = fd;
    return Result::acquired;
}

void InstanceLock::unlock() {
    if (m_fd >= 0) {
        ::flock(m_fd, LOCK_UN);
        ::close(m_fd);
        m_fd = -1;
    }
}

std::optional<long long> InstanceLock::holder() const {
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    bool ok = false;
    const long long pid = file.readAll().trimmed().toLongLong(&ok);
    return ok ? std::optional(pid) : std::nullopt;
}

} // namespace vesko::agent
