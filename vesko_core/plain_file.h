#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace vesko {

enum class LinkPolicy { follow, refuse };

// What reading a file gave: its bytes, or why there are none.
struct FileRead {
    std::optional<std::string> bytes;
    std::string error;
};

// The whole content of a regular file holding at most `maximumBytes`. Refused with a reason: a missing
// or unreadable file, a larger one, a symbolic link when links are refused (for folders that others can
// write, where a link could point the reader at any file), and anything that is not a regular file. A
// FIFO or a device put in the file's place is refused at once; opening or reading it would wait. The
// reason never quotes the file's content. `path` is in the file system's encoding.
FileRead readPlainFile(const std::string& path, std::size_t maximumBytes, LinkPolicy links);

// Replaces the file at `path` with `bytes` in one step, so that a reader, and a crash at any moment, sees
// the old content or the new one whole. The new content is written to an unnamed file in the same
// directory (where the file system has none, to a new file named `path` plus "." and six characters),
// made with `mode` from its first moment, synced, then given a name of that form and renamed over `path`.
// A symbolic link at `path` is refused, not followed or replaced. Returns why it failed, or none; a
// failure leaves the old file as it was and no new file behind.
std::optional<std::string> writeFileAtomically(const std::string& path, std::string_view bytes, mode_t mode);

// Removes what a write by writeFileAtomically that a crash cut short can leave behind: regular files
// named `path` plus "." and six letters or digits. Returns how many it removed.
int removeWriteLeftovers(const std::string& path);

} // namespace vesko
