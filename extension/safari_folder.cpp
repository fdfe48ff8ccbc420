/*
 * Finds the current user's home directory through the user database and composes the shared
 * folder's path below it, without creating or checking that folder.
 */
#include "safari_folder.h"

#include <cerrno>
#include <pwd.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace vesko {

std::optional<std::filesystem::path> userHomeDirectory() {
    const long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 1024);
    constexpr std::size_t bufferLimit = 1024 * 1024;
    while (true) {
        passwd entry{};
        passwd* found = nullptr;
        const int error = ::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found);
        if (error == EINTR) {
            continue;
        }
        // ERANGE means the entry did not fit. Doubling takes a 1024-byte buffer to the limit in
        // ten steps; a further ERANGE then ends in nullopt.
        if (error == ERANGE && buffer.size() < bufferLimit) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        if (error != 0 || found == nullptr || found->pw_dir == nullptr) {
            return std::nullopt;
        }
        // `pw_dir` points into `buffer`, so the path takes its own copy before returning.
        std::filesystem::path home(found->pw_dir);
        if (!home.is_absolute()) {
            return std::nullopt;
        }
        return home;
    }
}

std::filesystem::path safariFolder(const std::filesystem::path& home) {
    return home / "Library" / "Application Support" / "Vesko" / "safari";
}

} // namespace vesko
