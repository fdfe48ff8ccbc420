#pragma once

#include <QByteArray>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

namespace vesko::testing {

// A browser's native message: the length in the machine's byte order, then the payload; `announced`
// overrides the length, for hostile or cut-short frames.
inline QByteArray nativeMessageFrame(const std::string& payload,
                                     std::optional<std::uint32_t> announced = std::nullopt) {
    const std::uint32_t length = announced.value_or(static_cast<std::uint32_t>(payload.size()));
    QByteArray frame(sizeof length, '\0');
    std::memcpy(frame.data(), &length, sizeof length);
    frame.append(payload.data(), static_cast<qsizetype>(payload.size()));
    return frame;
}

} // namespace vesko::testing
