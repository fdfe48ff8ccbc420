#pragma once

#include "json_access.h"
#include "type_error.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace vesko {

// Reads of one member of a JSON object, the same for both JSON representations (`Json` and
// `json::Element`, see json_access.h). `object` must be a JSON object.

using json::member;

// Strict reads: a missing or null member gives none; a member of another type throws TypeError naming
// the key.

// The reads of a member already found are always inlined: they are a few instructions each, called
// for every value of every profile that arrives, in units that are large enough for the compiler to
// stop inlining on its own.

// Each read also takes a member already found (`found`: a `const Json*` or an optional element, as
// member() and json::members() give them), named by `key` in its error.

// The text stays valid as long as the document does.
template <typename Found>
[[gnu::always_inline]] inline std::optional<std::string_view> optionalTextOf(const Found& found,
                                                                             std::string_view key) {
    if (!found || json::isNull(*found)) {
        return std::nullopt;
    }
    if (!json::isString(*found)) {
        throwTypeError(key, "text");
    }
    return json::text(*found);
}

template <typename Value>
std::optional<std::string_view> optionalText(const Value& object, std::string_view key) {
    return optionalTextOf(member(object, key), key);
}

// For a Json value, the text is a copy.
inline std::optional<std::string> optionalText(const Json& object, std::string_view key) {
    const auto text = optionalTextOf(member(object, key), key);
    return text ? std::optional<std::string>(*text) : std::nullopt;
}

// A missing or null member is a TypeError too.
template <typename Found>
[[gnu::always_inline]] inline std::string_view requiredTextOf(const Found& found, std::string_view key) {
    const auto text = optionalTextOf(found, key);
    if (!text) {
        throwTypeError(key, "text");
    }
    return *text;
}

template <typename Value>
std::string_view requiredText(const Value& object, std::string_view key) {
    return requiredTextOf(member(object, key), key);
}

inline std::string requiredText(const Json& object, std::string_view key) {
    return std::string(requiredTextOf(member(object, key), key));
}

template <typename Found>
[[gnu::always_inline]] inline std::optional<bool> optionalBoolOf(const Found& found, std::string_view key) {
    if (!found || json::isNull(*found)) {
        return std::nullopt;
    }
    if (!json::isBool(*found)) {
        throwTypeError(key, "a boolean");
    }
    return json::boolean(*found);
}

template <typename Value>
std::optional<bool> optionalBool(const Value& object, std::string_view key) {
    return optionalBoolOf(member(object, key), key);
}

// The value itself as a JSON integer (no fraction, no exponent) that fits in 64 bits; `key` names it in
// the error.
template <typename Value>
[[gnu::always_inline]] inline std::int64_t integerValue(const Value& value, std::string_view key) {
    if (const auto n = json::int64Of(value)) {
        return *n;
    }
    throwTypeError(key, "an integer");
}

template <typename Found>
[[gnu::always_inline]] inline std::optional<std::int64_t> optionalIntegerOf(const Found& found,
                                                                            std::string_view key) {
    if (!found || json::isNull(*found)) {
        return std::nullopt;
    }
    return integerValue(*found, key);
}

template <typename Value>
std::optional<std::int64_t> optionalInteger(const Value& object, std::string_view key) {
    return optionalIntegerOf(member(object, key), key);
}

// Throws TypeError for `key` unless `value` is a JSON object.
template <typename Value>
[[gnu::always_inline]] inline void requireObject(const Value& value, std::string_view key = {}) {
    if (!json::isObject(value)) {
        throwTypeError(key, "an object");
    }
}

// Lenient reads, for documents from peers whose optional values have documented defaults: a missing
// member or one of another type reads as absent, and nothing throws.

// Any JSON number, truncated toward zero and held within 64 bits (saturating); NaN and non-numbers are
// absent.
template <typename Value>
[[gnu::always_inline]] inline std::optional<std::int64_t> lenientNumberValue(const Value& value) {
    constexpr std::int64_t int64Max = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t int64Min = std::numeric_limits<std::int64_t>::min();
    if (const auto n = json::int64Of(value)) {
        return n;
    }
    if (json::isInteger(value)) {
        // Only an unsigned integer beyond the signed range is left.
        return int64Max;
    }
    if (!json::isNumber(value)) {
        return std::nullopt;
    }
    const double d = json::fractionOf(value);
    if (std::isnan(d)) {
        return std::nullopt;
    }
    if (d >= 9223372036854775808.0) {
        return int64Max;
    }
    if (d < -9223372036854775808.0) {
        return int64Min;
    }
    return static_cast<std::int64_t>(d);
}

template <typename Value>
std::optional<std::int64_t> lenientNumber(const Value& object, std::string_view key) {
    const auto value = member(object, key);
    return value ? lenientNumberValue(*value) : std::nullopt;
}

// True only for the JSON literal true (isTrue) or false (isFalse).
template <typename Found>
[[gnu::always_inline]] inline bool isTrueOf(const Found& found) {
    return found && json::isBool(*found) && json::boolean(*found);
}

template <typename Value>
bool isTrue(const Value& object, std::string_view key) {
    return isTrueOf(member(object, key));
}

template <typename Found>
[[gnu::always_inline]] inline bool isFalseOf(const Found& found) {
    return found && json::isBool(*found) && !json::boolean(*found);
}

template <typename Value>
bool isFalse(const Value& object, std::string_view key) {
    return isFalseOf(member(object, key));
}

// The member's text, or none when it is missing or not a string.
template <typename Found>
[[gnu::always_inline]] inline std::optional<std::string_view> lenientTextOf(const Found& found) {
    if (found && json::isString(*found)) {
        return json::text(*found);
    }
    return std::nullopt;
}

template <typename Value>
std::optional<std::string_view> lenientText(const Value& object, std::string_view key) {
    return lenientTextOf(member(object, key));
}

// For a Json value, the string inside it, or null.
inline const std::string* lenientText(const Json& object, std::string_view key) {
    const Json* value = member(object, key);
    return value != nullptr && value->is_string() ? &value->get_ref<const std::string&>() : nullptr;
}

} // namespace vesko
