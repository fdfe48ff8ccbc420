#pragma once

#include <filesystem>
#include <optional>

namespace vesko {

// The home directory of the process's user as the user database records it. HOME is not consulted: a
// sandbox redirects it, and the folder must be the one the agent uses. Nullopt when the user has no
// entry or the entry has no absolute home directory.
std::optional<std::filesystem::path> userHomeDirectory();

// The folder shared with the agent under a home directory.
std::filesystem::path safariFolder(const std::filesystem::path& home);

} // namespace vesko
