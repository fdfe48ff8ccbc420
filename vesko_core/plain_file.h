#pragma once

#include <cstddef>
#include <optional>
#include <string>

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

} // namespace vesko
