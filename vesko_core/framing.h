#pragma once

#include "json.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vesko {

// One frame: the payload length as an unsigned 32-bit little-endian integer, then the payload,
// one JSON value as UTF-8 text.
inline constexpr std::size_t frameHeaderSize = 4;

// Readable bytes that follow every payload the decoder hands out unparsed, so that a parser that reads
// ahead in blocks can parse it in place.
inline constexpr std::size_t framePadding = 64;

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
    // A header that announces a payload longer than `maximumPayloadBytes` is malformed at once, before any
    // of the payload is buffered.
    explicit FrameDecoder(std::size_t maximumPayloadBytes = UINT32_MAX)
        : m_maximumPayloadBytes(maximumPayloadBytes) {}

    // Takes the next chunk and hands every frame it completes to `onFrame`, in arrival order. A malformed
    // payload throws FrameFormatError after the frames before it were emitted; the decoder then takes
    // nothing more. `onFrame` may stop the decoder, which ends the chunk's frames there.
    template <typename OnFrame>
    void push(std::string_view chunk, OnFrame&& onFrame);

    // For readers that parse payloads themselves: `read(buffer, maxBytes)` writes up to `maxBytes` bytes
    // straight into the pending buffer and returns how many it wrote; then the payloads of every frame
    // now complete go to `onPayloads` at once, as a span of texts in arrival order, each followed by
    // framePadding readable bytes and valid until `onPayloads` returns. `onPayloads` may stop the decoder;
    // when it throws, the decoder stops and the exception passes on.
    template <typename Read, typename OnPayloads>
    void readInto(std::size_t maxBytes, Read&& read, OnPayloads&& onPayloads);

    // Stops decoding for good; later chunks are ignored.
    void stop() { m_stopped = true; }
    bool isStopped() const { return m_stopped; }

    // Bytes of a frame that has not arrived whole yet; dropped silently when the stream ends.
    std::size_t pendingBytes() const { return m_pending.size(); }

private:
    // Emits the complete frames at the start of `bytes` and returns how many bytes they took.
    template <typename OnFrame>
    std::size_t cutFrames(std::string_view bytes, OnFrame& onFrame);
    // Hands the payload of each complete frame at the start of `bytes` to `onPayload`, until the decoder
    // stops, and returns how many bytes those frames took.
    template <typename OnPayload>
    std::size_t cutPayloads(std::string_view bytes, OnPayload&& onPayload);

    static Json parsePayload(std::string_view payload);
    static std::uint32_t readLength(const char* header);

    std::size_t m_maximumPayloadBytes;
    std::string m_pending;
    std::vector<std::string_view> m_payloads;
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

template <typename Read, typename OnPayloads>
void FrameDecoder::readInto(std::size_t maxBytes, Read&& read, OnPayloads&& onPayloads) {
    if (m_stopped) {
        return;
    }
    const std::size_t held = m_pending.size();
    // The string keeps its capacity when it shrinks back, so the padding stays allocated behind the bytes.
    m_pending.resize(held + maxBytes + framePadding);
    const std::size_t written = read(m_pending.data() + held, maxBytes);
    m_pending.resize(held + std::min(written, maxBytes));
    const std::size_t used =
        cutPayloads(m_pending, [this](std::string_view payload) { m_payloads.push_back(payload); });
    try {
        onPayloads(std::span<const std::string_view>(m_payloads));
    } catch (...) {
        // A payload that does not parse ends the stream, as in `push`.
        m_stopped = true;
        m_pending.clear();
        m_payloads.clear();
        throw;
    }
    m_payloads.clear();
    if (!m_stopped) {
        m_pending.erase(0, used);
    }
}

template <typename OnFrame>
std::size_t FrameDecoder::cutFrames(std::string_view bytes, OnFrame& onFrame) {
    return cutPayloads(bytes, [&](std::string_view payload) {
        Json value;
        try {
            value = parsePayload(payload);
        } catch (...) {
            m_stopped = true;
            m_pending.clear();
            throw;
        }
        onFrame(std::move(value));
    });
}

template <typename OnPayload>
std::size_t FrameDecoder::cutPayloads(std::string_view bytes, OnPayload&& onPayload) {
    std::size_t position = 0;
    while (!m_stopped && bytes.size() - position >= frameHeaderSize) {
        const std::uint64_t length = readLength(bytes.data() + position);
        if (length > m_maximumPayloadBytes) {
            m_stopped = true;
            m_pending.clear();
            throw FrameFormatError("A frame of " + std::to_string(length) + " bytes is over the limit of " +
                                   std::to_string(m_maximumPayloadBytes));
        }
        if (bytes.size() - position - frameHeaderSize < length) {
            break;
        }
        const auto payload = bytes.substr(position + frameHeaderSize, length);
        position += frameHeaderSize + length;
        onPayload(payload);
    }
    return position;
}

} // namespace vesko
