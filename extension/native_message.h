#pragma once

#include "vesko_core/json.h"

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
    Json message = Json::object();
    // The message's JSON text as it arrived, passed on unchanged to the agent.
    std::string text = "{}";
    // Why the input did not give an object; empty when it did.
    std::string problem;
};

// Reads one native message from the stream.
NativeMessage readNativeMessage(std::istream& input);

// The message in one payload of JSON text.
NativeMessage parseNativeMessage(std::string payload);

// The whole frame for one reply. Throws std::length_error when the reply is too long for one frame.
std::string nativeMessageFrame(const Json& reply);

} // namespace vesko
