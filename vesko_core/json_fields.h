#pragma once

#include "json.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vesko {

// Strict reads of one member of a JSON object. A missing or null member gives none; a member of another
// type throws TypeError naming the key. `object` must be a JSON object.

// The member, or null when it is missing.
const Json* member(const Json& object, std::string_view key);

std::optional<std::string> optionalText(const Json& object, std::string_view key);
// A missing or null member is a TypeError too.
std::string requiredText(const Json& object, std::string_view key);
std::optional<bool> optionalBool(const Json& object, std::string_view key);
// A JSON integer (no fraction, no exponent) that fits in 64 bits.
std::optional<std::int64_t> optionalInteger(const Json& object, std::string_view key);

// The value itself as a JSON integer; `key` names it in the error.
std::int64_t integerValue(const Json& value, std::string_view key);

// Throws TypeError for `key` unless `value` is a JSON object.
void requireObject(const Json& value, std::string_view key = {});

// Lenient reads, for documents from peers whose optional values have documented defaults: a missing
// member or one of another type reads as absent, and nothing throws.

// Any JSON number, truncated toward zero and held within 64 bits (saturating); NaN and non-numbers are
// absent.
std::optional<std::int64_t> lenientNumberValue(const Json& value);
std::optional<std::int64_t> lenientNumber(const Json& object, std::string_view key);
// True only for the JSON literal true (isTrue) or false (isFalse).
bool isTrue(const Json& object, std::string_view key);
bool isFalse(const Json& object, std::string_view key);
// The member's text, or null when it is missing or not a string.
const std::string* lenientText(const Json& object, std::string_view key);

} // namespace vesko
