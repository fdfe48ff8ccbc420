#pragma once

#include "json_value.h"

#include <cstddef>
#include <cstdint>
#include <istream>
#include <string>

namespace vesko {

// A native message: its length as an unsigned 32-bit integer in the machine's byte order, then that many
// bytes of UTF-8 JSON. Longer messages are refused unread, so a hostile length cannot make the bridge
// allocate gigabytes; browsers hold their own native messages to the same order of size.
inline constexpr std::size_t nativeMessageHeaderSize = 4;
inline constexpr std::uint32_t maxNativeMessageSize = 1024 * 1024;

struct NativeMessage {
    // Always an object: whatever is not a JSON object, or could not be read, gives an empty one.
    JsonValue message = JsonValue::object();
    // Why the input did not give an object; empty when it did.
    std::string problem;
};

// Reads one native message from the stream.
NativeMessage readNativeMessage(std::istream& input);

// The whole frame for one reply. Throws JsonError when the reply cannot be written as JSON.
std::string nativeMessageFrame(const JsonValue& reply);

} // namespace vesko
