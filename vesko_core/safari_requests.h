#pragma once

#include <cstddef>

namespace vesko {

// The longest request id, in UTF-8 bytes, that the Safari bridge waits for and the agent answers: the id
// names the answer's file "outbox/{id}.json", which must stay a valid file name on every file system.
inline constexpr std::size_t maxSafariRequestIdBytes = 200;

} // namespace vesko
