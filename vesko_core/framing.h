#pragma once

#include "json.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace vesko {

// One frame: the payload length as an unsigned 32-bit little-endian integer, then the payload,
// one JSON value as UTF-8 text.
inline constexpr std::size_t frameHeaderSize = 4;

// The whole frame for one JSON value, serialised compactly.
std::string encodeFrame(const Json& value);

// The whole frame for a payload that is already JSON text.
std::string encodeFrameText(std::string_view payload);

// A payload that is not strict UTF-8 JSON, or nests deeper than maxJsonDepth.
class FrameFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Cuts frames from a byte stream that arrives in chunks of any size. Payloads are parsed in place from
// one contiguous pending buffer, so a frame arriving in many small chunks costs time linear in its bytes.
class FrameDecoder {
public:
    // Takes the next chunk and hands every frame it completes to `onFrame`, in arrival order. A malformed
    // payload throws FrameFormatError after the frames before it were emitted; the decoder then takes
    // nothing more. `onFrame` may stop the decoder, which ends the chunk's frames there.
    template <typename OnFrame>
    void push(std::string_view chunk, OnFrame&& onFrame);

    // Stops decoding for good; later chunks are ignored.
    void stop() { m_stopped = true; }
    bool isStopped() const { return m_stopped; }

    // Bytes of a frame that has not arrived whole yet; dropped silently when the stream ends.
    std::size_t pendingBytes() const { return m_pending.size(); }

private:
    // Emits the complete frames at the start of `bytes` and returns how many bytes they took.
    template <typename OnFrame>
    std::size_t cutFrames(std::string_view bytes, OnFrame& onFrame);

    static Json parsePayload(std::string_view payload);
    static std::uint32_t readLength(const char* header);

    std::string m_pending;
    bool m_stopped = false;
};

template <typename OnFrame>
void FrameDecoder::push(std::string_view chunk, OnFrame&& onFrame) {
    if (m_stopped) {
        return;
    }
    if (m_pending.empty()) {
        // Nothing is pending: cut straight from the chunk and keep only its unfinished tail.
        const std::size_t used = cutFrames(chunk, onFrame);
        if (!m_stopped) {
            m_pending.assign(chunk.substr(used));
        }
        return;
    }
    m_pending.append(chunk);
    const std::size_t used = cutFrames(m_pending, onFrame);
    if (!m_stopped) {
        m_pending.erase(0, used);
    }
}

template <typename OnFrame>
std::size_t FrameDecoder::cutFrames(std::string_view bytes, OnFrame& onFrame) {
    std::size_t position = 0;
    while (!m_stopped && bytes.size() - position >= frameHeaderSize) {
        const std::uint64_t length = readLength(bytes.data() + position);
        if (bytes.size() - position - frameHeaderSize < length) {
            break;
        }
        const auto payload = bytes.substr(position + frameHeaderSize, length);
        position += frameHeaderSize + length;
        Json value;
        try {
            value = parsePayload(payload);
        } catch (...) {
            m_stopped = true;
            m_pending.clear();
            throw;
        }
        onFrame(std::move(value));
    }
    return position;
}

} // namespace vesko
