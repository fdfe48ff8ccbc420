/*
 * Builds outgoing frames, and gives FrameDecoder the header reading and payload parsing it needs
 * for incoming ones.
 */
#include "framing.h"

namespace vesko {

std::string encodeFrame(const Json& value) {
    return encodeFrameText(value.dump());
}

std::string encodeFrameText(std::string_view payload) {
    const auto length = static_cast<std::uint32_t>(payload.size());
    std::string frame;
    frame.reserve(frameHeaderSize + payload.size());
    // Lowest byte first on any machine: 300 bytes give 2C 01 00 00.
    for (int shift = 0; shift < 32; shift += 8) {
        frame.push_back(static_cast<char>((length >> shift) & 0xFFu));
    }
    frame.append(payload);
    return frame;
}

std::uint32_t FrameDecoder::readLength(const char* header) {
    std::uint32_t length = 0;
    for (int i = 0; i < 4; ++i) {
        // Without the unsigned char step, a byte from 0x80 up could sign-extend into the higher
        // bits.
        length |= static_cast<std::uint32_t>(static_cast<unsigned char>(header[i])) << (8 * i);
    }
    return length;
}

Json FrameDecoder::parsePayload(std::string_view payload) {
    try {
        return parseJson(payload);
    } catch (const JsonError& error) {
        throw FrameFormatError(std::string("Malformed frame: ") + error.what());
    }
}

} // namespace vesko
