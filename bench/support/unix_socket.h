#pragma once

// Plain Unix-domain sockets for the peers of the benchmarks, which run on threads of their own.

#include <algorithm>
#include <string>
#include <string_view>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace vesko::bench {

// The address of a socket file; a path longer than an address holds is cut, so connecting fails rather
// than writing past the address.
inline sockaddr_un socketAddress(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::size_t room = sizeof(address.sun_path) - 1;
    std::copy_n(path.begin(), std::min(path.size(), room), address.sun_path);
    return address;
}

// Writes all of `bytes`, blocking while the reader falls behind; false once the connection is gone.
inline bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t count = ::write(fd, bytes.data(), bytes.size());
        if (count <= 0) {
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(count));
    }
    return true;
}

} // namespace vesko::bench
