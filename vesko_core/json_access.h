#pragma once

// One small set of reads for each JSON representation, so that every reading rule is written once, as a
// template over the value type: nlohmann's `Json` (files, requests, the agent) and simdjson's DOM element
// (the app's state documents). Both see the same values: integers stay distinct from fractions, and a
// key that occurs twice in an object reads as its last occurrence, as nlohmann's parser keeps it.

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

// The array or object of a value known to be one. (Ranges over these, not over a temporary result's
// value, which would end with the temporary.)
inline simdjson::dom::array arrayOf(const Element& value) {
    simdjson::dom::array array;
    [[maybe_unused]] const simdjson::error_code error = value.get_array().get(array);
    return array;
}
inline simdjson::dom::object objectOf(const Element& value) {
    simdjson::dom::object object;
    [[maybe_unused]] const simdjson::error_code error = value.get_object().get(object);
    return object;
}

inline bool isNull(const Element& value) {
    return value.is_null();
}
inline bool isBool(const Element& value) {
    return value.is_bool();
}
inline bool boolean(const Element& value) {
    return value.get_bool().value_unsafe();
}
inline bool isString(const Element& value) {
    return value.is_string();
}
inline std::string_view text(const Element& value) {
    return value.get_string().value_unsafe();
}
inline bool isObject(const Element& value) {
    return value.is_object();
}
inline bool isArray(const Element& value) {
    return value.is_array();
}
inline bool isNumber(const Element& value) {
    return value.is_number();
}
inline bool isInteger(const Element& value) {
    return value.is_int64() || value.is_uint64();
}
inline std::optional<std::int64_t> int64Of(const Element& value) {
    // Fractions and unsigned integers beyond the signed range are refused.
    std::int64_t n = 0;
    if (value.get_int64().get(n) == simdjson::SUCCESS) {
        return n;
    }
    return std::nullopt;
}
inline double fractionOf(const Element& value) {
    return value.get_double().value_unsafe();
}

// Whether a member's key is `key`. Keys are short and most differ in their length or first byte, so the
// bytes are compared here rather than through a library call.
inline bool sameKey(std::string_view found, std::string_view key) {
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

// The last member with that key, or none.
inline std::optional<Element> member(const Element& object, std::string_view key) {
    std::optional<Element> found;
    simdjson::dom::object members;
    if (object.get_object().get(members) != simdjson::SUCCESS) {
        return found;
    }
    // Every member is looked at, so that the last of a repeated key wins.
    for (const simdjson::dom::key_value_pair field : members) {
        if (sameKey(field.key, key)) {
            found = field.value;
        }
    }
    return found;
}

// The members with these keys, found in one pass over the object (a record reads many of its keys).
template <std::size_t N>
std::array<std::optional<Element>, N> members(const Element& object,
                                              const std::array<std::string_view, N>& keys) {
    std::array<std::optional<Element>, N> found{};
    simdjson::dom::object fields;
    if (object.get_object().get(fields) != simdjson::SUCCESS) {
        return found;
    }
    // Writers put a record's keys in one order, so the key after the one found last is tried first.
    std::size_t next = 0;
    for (const simdjson::dom::key_value_pair field : fields) {
        if (next < N && sameKey(field.key, keys[next])) {
            found[next++] = field.value;
            continue;
        }
        for (std::size_t k = 0; k < N; ++k) {
            if (sameKey(field.key, keys[k])) {
                found[k] = field.value;
                next = k + 1;
                break;
            }
        }
    }
    return found;
}

template <typename Visit>
void forEachElement(const Element& array, Visit&& visit) {
    std::size_t i = 0;
    for (const Element element : arrayOf(array)) {
        visit(i++, element);
    }
}

template <typename Visit>
void forEachMember(const Element& object, Visit&& visit) {
    std::size_t i = 0;
    for (const simdjson::dom::key_value_pair field : objectOf(object)) {
        visit(i++, field.key, field.value);
    }
}

inline bool hasLaterDuplicate(const Element& object, std::size_t position, std::string_view key) {
    std::size_t i = 0;
    for (const simdjson::dom::key_value_pair field : objectOf(object)) {
        if (i++ > position && field.key == key) {
            return true;
        }
    }
    return false;
}

inline std::size_t sizeOf(const Element& value) {
    return value.is_array() ? arrayOf(value).size() : objectOf(value).size();
}

} // namespace vesko::json
