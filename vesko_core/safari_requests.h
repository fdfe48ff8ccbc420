#pragma once

#include "vesko_core/json.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>

namespace vesko {

// The longest request id, in UTF-8 bytes, that the Safari bridge waits for and the agent answers: the id
// names the answer's file "outbox/{id}.json", which must stay a valid file name on every file system.
inline constexpr std::size_t maxSafariRequestIdBytes = 200;

// The integer part of a JSON number under `key`; nullopt for anything else, or when it does not fit in
// 64 bits. A web extension gets the policy when this of its "appliedPolicyVersion" differs from this of
// the policy's "policyVersion".
inline std::optional<std::int64_t> integerPart(const Json& object, const char* key) {
    const auto value = object.find(key);
    if (value == object.end()) {
        return std::nullopt;
    }
    constexpr auto largest = std::numeric_limits<std::int64_t>::max();
    if (value->is_number_unsigned()) {
        const auto number = value->get<std::uint64_t>();
        return number <= static_cast<std::uint64_t>(largest)
                   ? std::optional(static_cast<std::int64_t>(number))
                   : std::nullopt;
    }
    if (value->is_number_integer()) {
        return value->get<std::int64_t>();
    }
    if (value->is_number_float()) {
        // 2^63 is exact as a double; every whole double below it fits.
        const double whole = std::trunc(value->get<double>());
        if (whole >= -0x1p63 && whole < 0x1p63) {
            return static_cast<std::int64_t>(whole);
        }
    }
    return std::nullopt;
}

} // namespace vesko
