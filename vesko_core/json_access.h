#pragma once

// One small set of reads for each JSON representation, so that every reading rule is written once, as a
// template over the value type: nlohmann's `Json` (files, requests, the agent) and `json::Element`, a
// value of a document parsed by simdjson (the app's state documents). Both see the same values: integers
// stay distinct from fractions, and a key that occurs twice in an object reads as its last occurrence, as
// nlohmann's parser keeps it.

#include "json.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <simdjson.h>
#include <string_view>

namespace vesko::json {

// nlohmann

inline bool isNull(const Json& value) {
    return value.is_null();
}
inline bool isBool(const Json& value) {
    return value.is_boolean();
}
inline bool boolean(const Json& value) {
    return value.get<bool>();
}
inline bool isString(const Json& value) {
    return value.is_string();
}
inline std::string_view text(const Json& value) {
    return value.get_ref<const std::string&>();
}
inline bool isObject(const Json& value) {
    return value.is_object();
}
inline bool isArray(const Json& value) {
    return value.is_array();
}
inline bool isNumber(const Json& value) {
    return value.is_number();
}
// A JSON integer: no fraction and no exponent in its text.
inline bool isInteger(const Json& value) {
    return value.is_number_integer();
}
// An integer that fits in 64 signed bits; none for any other value.
inline std::optional<std::int64_t> int64Of(const Json& value) {
    if (value.is_number_unsigned()) {
        const auto n = value.get<std::uint64_t>();
        if (n > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            return std::nullopt;
        }
        return static_cast<std::int64_t>(n);
    }
    if (value.is_number_integer()) {
        return value.get<std::int64_t>();
    }
    return std::nullopt;
}
// A number that is not an integer, as a double.
inline double fractionOf(const Json& value) {
    return value.get<double>();
}

// The member, or null when it is missing.
inline const Json* member(const Json& object, std::string_view key) {
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

// The members with these keys, each null when missing.
template <std::size_t N>
std::array<const Json*, N> members(const Json& object, const std::array<std::string_view, N>& keys) {
    std::array<const Json*, N> found{};
    for (std::size_t k = 0; k < N; ++k) {
        found[k] = member(object, keys[k]);
    }
    return found;
}

// `visit(index, element)` for each element of an array, in order.
template <typename Visit>
void forEachElement(const Json& array, Visit&& visit) {
    for (std::size_t i = 0; i < array.size(); ++i) {
        visit(i, array[i]);
    }
}

// `visit(position, key, value)` for each member of an object, in order.
template <typename Visit>
void forEachMember(const Json& object, Visit&& visit) {
    std::size_t i = 0;
    for (const auto& [key, value] : object.items()) {
        visit(i++, std::string_view(key), value);
    }
}

// Whether a member after `position` has the same key; nlohmann's parser keeps only the last, so never.
inline bool hasLaterDuplicate(const Json&, std::size_t, std::string_view) {
    return false;
}

inline std::size_t sizeOf(const Json& value) {
    return value.size();
}

// simdjson

// A value of a document parsed by simdjson's DOM parser (`json::Element`, parsed_json.h), read through
// the parser's element, object and array types. Copies are cheap and stay valid with the document. Each
// read checks the value's type first, so the results that simdjson checks again are taken unchecked.
// The reads below and the steps of a walk are always inlined: they are called for every value of every
// profile that arrives, in units large enough that the compiler would otherwise leave each a call.

using ElementType = simdjson::dom::element_type;

[[gnu::always_inline]] inline bool isNull(const Element& value) {
    return value.type() == ElementType::NULL_VALUE;
}
[[gnu::always_inline]] inline bool isBool(const Element& value) {
    return value.type() == ElementType::BOOL;
}
[[gnu::always_inline]] inline bool boolean(const Element& value) {
    return value.get_bool().value_unsafe();
}
[[gnu::always_inline]] inline bool isString(const Element& value) {
    return value.type() == ElementType::STRING;
}
[[gnu::always_inline]] inline std::string_view text(const Element& value) {
    return value.get_string().value_unsafe();
}
[[gnu::always_inline]] inline bool isObject(const Element& value) {
    return value.type() == ElementType::OBJECT;
}
[[gnu::always_inline]] inline bool isArray(const Element& value) {
    return value.type() == ElementType::ARRAY;
}
[[gnu::always_inline]] inline bool isNumber(const Element& value) {
    const ElementType type = value.type();
    return type == ElementType::INT64 || type == ElementType::UINT64 || type == ElementType::DOUBLE;
}
// simdjson reads an integer as unsigned only beyond the signed 64-bit range.
[[gnu::always_inline]] inline bool isInteger(const Element& value) {
    const ElementType type = value.type();
    return type == ElementType::INT64 || type == ElementType::UINT64;
}
[[gnu::always_inline]] inline std::optional<std::int64_t> int64Of(const Element& value) {
    if (value.type() == ElementType::INT64) {
        return value.get_int64().value_unsafe();
    }
    return std::nullopt;
}
[[gnu::always_inline]] inline double fractionOf(const Element& value) {
    // simdjson converts integers too.
    return value.get_double().value_unsafe();
}

// Whether a member's key is `key`. Keys are short and most differ in their length or first byte, so the
// bytes are compared here rather than through a library call.
[[gnu::always_inline]] inline bool sameKey(std::string_view found, std::string_view key) {
    if (found.size() != key.size()) {
        return false;
    }
    for (std::size_t i = 0; i < key.size(); ++i) {
        if (found[i] != key[i]) {
            return false;
        }
    }
    return true;
}

// `visit(key, value)` for each member of an object, in order.
template <typename Visit>
[[gnu::always_inline]] inline void forEachField(const Element& object, Visit&& visit) {
    const simdjson::dom::object fields = object.get_object().value_unsafe();
    for (auto field = fields.begin(), end = fields.end(); field != end; ++field) {
        visit(field.key(), field.value());
    }
}

// The last member with that key, or none.
[[gnu::always_inline]] inline std::optional<Element> member(const Element& object, std::string_view key) {
    std::optional<Element> found;
    if (!isObject(object)) {
        return found;
    }
    // Every member is looked at, so that the last of a repeated key wins.
    forEachField(object, [&](std::string_view fieldKey, const Element& value) {
        if (sameKey(fieldKey, key)) {
            found = value;
        }
    });
    return found;
}

// The members with these keys, found in one pass over the object (a record reads many of its keys).
// Flattened, so that simdjson's steps of the walk are inlined into it.
template <std::size_t N>
[[gnu::flatten]] std::array<std::optional<Element>, N> members(const Element& object,
                                                               const std::array<std::string_view, N>& keys) {
    std::array<std::optional<Element>, N> found{};
    if (!isObject(object)) {
        return found;
    }
    // Writers put a record's keys in one order, so the key after the one found last is tried first.
    std::size_t next = 0;
    forEachField(object, [&](std::string_view key, const Element& value) {
        if (next < N && sameKey(key, keys[next])) {
            found[next++] = value;
            return;
        }
        for (std::size_t k = 0; k < N; ++k) {
            if (sameKey(key, keys[k])) {
                found[k] = value;
                next = k + 1;
                return;
            }
        }
    });
    return found;
}

template <typename Visit>
[[gnu::always_inline]] inline void forEachElement(const Element& array, Visit&& visit) {
    const simdjson::dom::array elements = array.get_array().value_unsafe();
    std::size_t i = 0;
    for (const Element element : elements) {
        visit(i++, element);
    }
}

template <typename Visit>
[[gnu::always_inline]] inline void forEachMember(const Element& object, Visit&& visit) {
    std::size_t i = 0;
    forEachField(object, [&](std::string_view key, const Element& value) { visit(i++, key, value); });
}

inline bool hasLaterDuplicate(const Element& object, std::size_t position, std::string_view key) {
    std::size_t i = 0;
    bool later = false;
    forEachField(object, [&](std::string_view fieldKey, const Element&) {
        later = later || (i++ > position && fieldKey == key);
    });
    return later;
}

// The number of an array's elements or an object's members (simdjson saturates counts of 2^24 - 1 and
// more); 0 for any other value.
[[gnu::always_inline]] inline std::size_t sizeOf(const Element& value) {
    switch (value.type()) {
    case ElementType::ARRAY:
        return value.get_array().value_unsafe().size();
    case ElementType::OBJECT:
        return value.get_object().value_unsafe().size();
    default:
        return 0;
    }
}

} // namespace vesko::json
