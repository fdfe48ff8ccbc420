/*
 * Converts between length-prefixed native messages and JSON. Reading takes the header, checks the
 * length, reads the payload and parses it; a step that fails returns the default empty object with
 * the reason in `problem`. Writing dumps the JSON first, because its byte count becomes the
 * header.
 */
#include "native_message.h"

#include <cstring>
#include <stdexcept>

namespace vesko {

NativeMessage readNativeMessage(std::istream& input) {
    NativeMessage result;
    char header[nativeMessageHeaderSize];
    if (!input.read(header, sizeof header)) {
        result.problem = "the input ended before a message length";
        return result;
    }
    std::uint32_t length = 0;
    std::memcpy(&length, header, sizeof length);
    // Checked before the payload is allocated: 1048576 bytes pass, 1048577 do not.
    if (length > maxNativeMessageSize) {
        result.problem = "a message of " + std::to_string(length) + " bytes is over the limit of " +
                         std::to_string(maxNativeMessageSize);
        return result;
    }
    std::string payload(length, '\0');
    if (!input.read(payload.data(), static_cast<std::streamsize>(length))) {
        result.problem = "the input ended after " + std::to_string(input.gcount()) + " of " +
                         std::to_string(length) + " message bytes";
        return result;
    }
    return parseNativeMessage(std::move(payload));
}

NativeMessage parseNativeMessage(std::string payload) {
    NativeMessage result;
    try {
        Json value = parseJson(payload);
        if (!value.is_object()) {
            result.problem = "the message is not a JSON object";
            return result;
        }
        // Both fields are set only after the object check, so a refused payload leaves the
        // defaults `{}` in place. The text is moved last because parsing still needs it.
        result.message = std::move(value);
        result.text = std::move(payload);
    } catch (const JsonError& error) {
        result.problem = error.what();
    }
    return result;
}

std::string nativeMessageFrame(const Json& reply) {
    const std::string payload = reply.dump();
    if (payload.size() > UINT32_MAX) {
        throw std::length_error("The reply is too long for one message");
    }
    // The length counts payload bytes only: `{}` gives a length of 2 and a 6-byte frame.
    const auto length = static_cast<std::uint32_t>(payload.size());
    std::string frame(nativeMessageHeaderSize, '\0');
    std::memcpy(frame.data(), &length, sizeof length);
    frame.append(payload);
    return frame;
}

} // namespace vesko
