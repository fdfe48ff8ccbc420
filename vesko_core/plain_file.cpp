/*
 * Reads a whole regular file up to a size limit, and replaces a file by filling a new one in the
 * same directory and renaming it over the old. Both report failure as a text reason rather than by
 * throwing. A write that is cut short can leave its temporary file behind; removeWriteLeftovers()
 * finds such files by the name form that temporaryName() gives them, so the two must change
 * together.
 */
#include "plain_file.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace vesko {

namespace {

FileRead refused(std::string reason) {
    return FileRead{std::nullopt, std::move(reason)};
}

constexpr std::string_view nameCharacters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::size_t suffixLength = 6;

std::string temporaryName(const std::string& path) {
    static thread_local std::mt19937 generator{std::random_device{}()};
    // Both ends of the range are included, hence the minus one. Uniqueness does not rest on
    // chance: the callers create the name exclusively and draw again when it is taken.
    std::uniform_int_distribution<std::size_t> pick(0, nameCharacters.size() - 1);
    std::string name = path + '.';
    for (std::size_t i = 0; i < suffixLength; ++i) {
        name += nameCharacters[pick(generator)];
    }
    return name;
}

std::string directoryOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    // "a.txt" gives ".", "/a.txt" gives "/" and "/x/a.txt" gives "/x".
    return slash == std::string::npos ? std::string(".")
           : slash == 0               ? std::string("/")
                                      : path.substr(0, slash);
}

std::string errorText() {
    // Reads errno, so call it before any other call that may overwrite it.
    return std::strerror(errno);
}

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        // write() may take only part of the bytes: if 4 of 10 are written, the next round offers
        // the remaining 6. An interrupted call is repeated with the same bytes.
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// Gives the unnamed file `fd` a new name of the temporary form; the name, or none with errno set.
std::optional<std::string> linkUnnamed(int fd, const std::string& path) {
    // This entry is a symbolic link to the open file, so linkat() needs AT_SYMLINK_FOLLOW to name
    // the file itself. linkat() does not replace an existing name, which is why the file gets a
    // temporary name first and is then renamed.
    const std::string source = "/proc/self/fd/" + std::to_string(fd);
    for (int attempt = 0; attempt < 16; ++attempt) {
        std::string name = temporaryName(path);
        if (::linkat(AT_FDCWD, source.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            return name;
        }
        if (errno != EEXIST) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

// A new named file of the temporary form, made with `mode`; its descriptor, or -1 with errno set.
int createNamed(const std::string& path, mode_t mode, std::string& name) {
    for (int attempt = 0; attempt < 16; ++attempt) {
        name = temporaryName(path);
        // O_EXCL makes the call fail with EEXIST when the name is taken, even by a symbolic link,
        // so an existing file is not opened or truncated. Other errors end the attempts at once.
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    return -1;
}

bool isLeftoverName(std::string_view name, std::string_view base) {
    // The length test comes first and keeps the index of the dot in range. For the base "a.log" a
    // match has 5 + 1 + 6 = 12 characters, such as "a.log.Ab3xYz".
    if (name.size() != base.size() + 1 + suffixLength || !name.starts_with(base) ||
        name[base.size()] != '.') {
        return false;
    }
    for (const char c : name.substr(base.size() + 1)) {
        if (nameCharacters.find(c) == std::string_view::npos) {
            return false;
        }
    }
    return true;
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
    // The checks use the open descriptor, not the path, so they hold for the very file that is
    // read even if the path is replaced meanwhile.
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
        // A file exactly at the limit needs one more round to see its end. With a limit of 4096, a
        // first read of 4096 bytes loops again: a count of 0 accepts the file, while 904 more
        // bytes make 5000 and it is refused.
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
        // A read error discards the bytes gathered so far; a partial file is not returned.
        if (read.error.empty()) {
            read = bytes.size() > maximumBytes ? refused("the file is too large")
                                               : FileRead{std::move(bytes), std::string()};
        }
    }
    ::close(fd);
    return read;
}

std::optional<std::string> writeFileAtomically(const std::string& path, std::string_view bytes, mode_t mode) {
    struct stat existing {};
    // The rename would replace the link itself and leave its target unchanged, so a link is
    // refused. A path that does not exist yet simply goes on.
    if (::lstat(path.c_str(), &existing) == 0 && S_ISLNK(existing.st_mode)) {
        return std::string("a symbolic link is in the file's place");
    }
    const std::string directory = directoryOf(path);
    std::string name;
    bool named = false;
#ifdef O_TMPFILE
    // The file has no name yet, so a crash before it is linked leaves nothing in the directory.
    int fd = ::open(directory.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
#else
    int fd = -1;
    errno = EOPNOTSUPP;
#endif
    // These errors are taken to mean that unnamed files are not available here, and a named file
    // is made instead. Others, such as a missing directory, are returned to the caller.
    if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
        fd = createNamed(path, mode, name);
        named = fd >= 0;
    }
    if (fd < 0) {
        return errorText();
    }
    const auto fail = [&] {
        // The reason is taken first, because close() and unlink() may change errno.
        std::string reason = errorText();
        ::close(fd);
        if (named) {
            ::unlink(name.c_str());
        }
        return reason;
    };
    // The mode is the one asked for, whatever the process's umask takes away.
    if (::fchmod(fd, mode) != 0 || !writeAll(fd, bytes) || ::fsync(fd) != 0) {
        return fail();
    }
    if (!named) {
        auto linked = linkUnnamed(fd, path);
        if (!linked) {
            return fail();
        }
        name = std::move(*linked);
        // From here on fail() must also remove the name.
        named = true;
    }
    // Renaming swaps the file in one step, so a reader opening the path gets the old contents or
    // the new, not a mixture. The bytes were synced before this, so the new name does not reach
    // the disk ahead of them.
    if (::rename(name.c_str(), path.c_str()) != 0) {
        return fail();
    }
    ::close(fd);
    // The rename itself survives a crash once the directory is synced too.
    if (const int directoryFd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        directoryFd >= 0) {
        ::fsync(directoryFd);
        ::close(directoryFd);
    }
    return std::nullopt;
}

// Returns how many files were removed, 0 also when the directory cannot be opened. A leftover
// looks the same as the temporary file of a write still running, so call this when no write to
// `path` is under way.
int removeWriteLeftovers(const std::string& path) {
    const std::string directory = directoryOf(path);
    const std::size_t slash = path.rfind('/');
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    DIR* listing = ::opendir(directory.c_str());
    if (listing == nullptr) {
        return 0;
    }
    int removed = 0;
    while (const dirent* entry = ::readdir(listing)) {
        if (!isLeftoverName(entry->d_name, base)) {
            continue;
        }
        const std::string leftover = directory + '/' + entry->d_name;
        struct stat status {};
        // Directories and symbolic links with a matching name are kept, and a file that cannot be
        // unlinked is not counted.
        if (::lstat(leftover.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
            ::unlink(leftover.c_str()) == 0) {
            ++removed;
        }
    }
    ::closedir(listing);
    return removed;
}

} // namespace vesko
