#include "small_file.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vesko {

namespace {

QString lastError() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

std::variant<QByteArray, QString> readSmallFile(const QString& path, qint64 limit) {
    // Not blocking, so that opening a FIFO returns at once; the check below then refuses it.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return lastError();
    }
    struct stat status {};
    QString refusal;
    if (::fstat(fd, &status) != 0) {
        refusal = lastError();
    } else if (!S_ISREG(status.st_mode)) {
        refusal = QStringLiteral("not a regular file");
    } else if (status.st_size > limit) {
        refusal = QStringLiteral("the file is too large");
    }
    QByteArray bytes;
    if (refusal.isEmpty()) {
        // The file may grow while it is read: reading stops at its end or once it passes the limit.
        bytes.reserve(std::min<qint64>(status.st_size, limit) + 1);
        char chunk[4096];
        while (bytes.size() <= limit) {
            const ssize_t count = ::read(fd, chunk, sizeof chunk);
            if (count < 0 && errno == EINTR) {
                continue;
            }
            if (count < 0) {
                refusal = lastError();
                break;
            }
            if (count == 0) {
                break;
            }
            bytes.append(chunk, count);
        }
        if (refusal.isEmpty() && bytes.size() > limit) {
            refusal = QStringLiteral("the file is too large");
        }
    }
    ::close(fd);
    if (!refusal.isEmpty()) {
        return refusal;
    }
    return bytes;
}

} // namespace vesko
