#pragma once

// The agent's framing (a 4-byte little-endian length before each JSON payload) for the whole-program
// benchmarks and their floor, which speak to the agent over a QLocalSocket without vesko's client.

#include <QByteArray>
#include <optional>

namespace vesko::bench {

inline QByteArray frame(const QByteArray& payload) {
    QByteArray bytes;
    const auto length = static_cast<quint32>(payload.size());
    for (int shift = 0; shift < 32; shift += 8) {
        bytes.append(static_cast<char>((length >> shift) & 0xFFu));
    }
    return bytes + payload;
}

// The payload length of the frame at the start of `buffer` once all of it has arrived; none before.
// The payload is then the `length` bytes after the first 4.
inline std::optional<qsizetype> completeFrameLength(const QByteArray& buffer) {
    if (buffer.size() < 4) {
        return std::nullopt;
    }
    quint32 length = 0;
    for (int i = 0; i < 4; ++i) {
        length |= static_cast<quint32>(static_cast<unsigned char>(buffer[i])) << (8 * i);
    }
    if (static_cast<quint32>(buffer.size()) - 4 < length) {
        return std::nullopt;
    }
    return static_cast<qsizetype>(length);
}

} // namespace vesko::bench
