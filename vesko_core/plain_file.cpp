#include "plain_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vesko {

namespace {

FileRead refused(std::string reason) {
    return FileRead{std::nullopt, std::move(reason)};
}

} // namespace

FileRead readPlainFile(const std::string& path, std::size_t maximumBytes, LinkPolicy links) {
    // Not blocking, so that opening a FIFO returns at once; the check below then refuses it.
    const int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | (links == LinkPolicy::refuse ? O_NOFOLLOW : 0);
    const int fd = ::open(path.c_str(), flags);
    if (fd < 0) {
        return refused(errno == ELOOP && links == LinkPolicy::refuse ? "a symbolic link"
                                                                     : std::strerror(errno));
    }
    struct stat status {};
    FileRead read;
    if (::fstat(fd, &status) != 0) {
        read = refused(std::strerror(errno));
    } else if (!S_ISREG(status.st_mode)) {
        read = refused("not a regular file");
    } else if (static_cast<std::size_t>(status.st_size) > maximumBytes) {
        read = refused("the file is too large");
    } else {
        // The file may grow while it is read: reading stops at its end or once it passes the limit.
        std::string bytes;
        bytes.reserve(static_cast<std::size_t>(status.st_size) + 1);
        char chunk[4096];
        while (bytes.size() <= maximumBytes) {
            const ssize_t count = ::read(fd, chunk, sizeof chunk);
            if (count < 0 && errno == EINTR) {
                continue;
            }
            if (count <= 0) {
                if (count < 0) {
                    read = refused(std::strerror(errno));
                }
                break;
            }
            bytes.append(chunk, static_cast<std::size_t>(count));
        }
        if (read.error.empty()) {
            read = bytes.size() > maximumBytes ? refused("the file is too large")
                                               : FileRead{std::move(bytes), std::string()};
        }
    }
    ::close(fd);
    return read;
}

} // namespace vesko
