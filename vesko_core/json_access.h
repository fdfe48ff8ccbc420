#pragma once

// One small set of reads for each JSON representation, so that every reading rule is written once, as a
// template over the value type: nlohmann's `Json` (files, requests, the agent) and `json::Element`, our
// cursor on a parsed simdjson document's tape (the app's state documents). Both see the same values: integers
// stay distinct from fractions, and a key that occurs twice in an object reads as its last occurrence, as
// nlohmann's parser keeps it.

#include "json.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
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

// A value of a document parsed by simdjson's DOM parser, read straight from the document's tape (the
// layout simdjson documents as its tape format): one 64-bit word per value with its kind in the top
// byte; an array or object holds the index just past its closing word and its number of entries; a
// number's value is the next word; a text is in the string buffer, behind its 32-bit length. Every
// profile of every arriving state is read, and simdjson's element layer, with its checked results and
// copies, cost more than these reads themselves. Copies are cheap and stay valid with the document.
// The reads below and the steps of a walk are always inlined: the units that read records are large
// enough that the compiler's growth limits would otherwise leave each of them a call, which costs more
// than the read.
class Element {
public:
    enum class Kind : char {
        array = '[',
        object = '{',
        string = '"',
        integer = 'l',
        // An integer beyond the signed 64-bit range.
        unsignedInteger = 'u',
        fraction = 'd',
        trueValue = 't',
        falseValue = 'f',
        null = 'n',
    };

    // The document's root value.
    explicit Element(const simdjson::dom::document& document)
        : Element(&document, 1) {}

    [[gnu::always_inline]] Kind kind() const { return static_cast<Kind>(word() >> 56); }

    // The number of a word of kind integer, unsignedInteger or fraction.
    std::int64_t integer() const { return nextWord<std::int64_t>(); }
    std::uint64_t unsignedInteger() const { return nextWord<std::uint64_t>(); }
    double fraction() const { return nextWord<double>(); }
    // The text of a string.
    [[gnu::always_inline]] std::string_view text() const {
        const std::uint8_t* at = m_document->string_buf.get() + (word() & valueMask);
        std::uint32_t length = 0;
        std::memcpy(&length, at, sizeof(length));
        return {reinterpret_cast<const char*>(at + sizeof(length)), length};
    }

    // The number of an array's elements or an object's members (at most 2^24 - 1: larger counts
    // saturate).
    std::size_t count() const { return static_cast<std::size_t>((word() >> 32) & countMask); }
    // The first element of an array or the first key of an object; the closing word when it is empty.
    [[gnu::always_inline]] Element first() const { return at(m_index + 1); }
    // Whether this is the closing word of an array or object, met after its last entry.
    [[gnu::always_inline]] bool closes() const {
        const char k = static_cast<char>(word() >> 56);
        return k == ']' || k == '}';
    }
    // The value after this one: the next element of an array, or the next key of an object after a
    // member's value. After a key, that key's value.
    [[gnu::always_inline]] Element next() const {
        const std::uint64_t w = word();
        const char kind = static_cast<char>(w >> 56);
        if (kind == '[' || kind == '{') {
            return at(static_cast<std::uint32_t>(w));
        }
        const bool number = kind == 'l' || kind == 'u' || kind == 'd';
        return at(m_index + (number ? 2 : 1));
    }

private:
    static constexpr std::uint64_t valueMask = 0x00FFFFFFFFFFFFFF;
    static constexpr std::uint64_t countMask = 0xFFFFFF;

    Element(const simdjson::dom::document* document, std::size_t index)
        : m_document(document)
        , m_index(index) {}

    [[gnu::always_inline]] Element at(std::size_t index) const { return Element(m_document, index); }
    [[gnu::always_inline]] std::uint64_t word() const { return m_document->tape[m_index]; }
    template <typename Number>
    Number nextWord() const {
        Number n;
        std::memcpy(&n, &m_document->tape[m_index + 1], sizeof(n));
        return n;
    }

    // Two words, so that the optional elements a record's lookup fills are cheap to clear.
    const simdjson::dom::document* m_document;
    std::size_t m_index;
};

[[gnu::always_inline]] inline bool isNull(const Element& value) {
    return value.kind() == Element::Kind::null;
}
[[gnu::always_inline]] inline bool isBool(const Element& value) {
    return value.kind() == Element::Kind::trueValue || value.kind() == Element::Kind::falseValue;
}
[[gnu::always_inline]] inline bool boolean(const Element& value) {
    return value.kind() == Element::Kind::trueValue;
}
[[gnu::always_inline]] inline bool isString(const Element& value) {
    return value.kind() == Element::Kind::string;
}
[[gnu::always_inline]] inline std::string_view text(const Element& value) {
    return value.text();
}
[[gnu::always_inline]] inline bool isObject(const Element& value) {
    return value.kind() == Element::Kind::object;
}
[[gnu::always_inline]] inline bool isArray(const Element& value) {
    return value.kind() == Element::Kind::array;
}
[[gnu::always_inline]] inline bool isNumber(const Element& value) {
    const Element::Kind kind = value.kind();
    return kind == Element::Kind::integer || kind == Element::Kind::unsignedInteger ||
           kind == Element::Kind::fraction;
}
[[gnu::always_inline]] inline bool isInteger(const Element& value) {
    return value.kind() == Element::Kind::integer || value.kind() == Element::Kind::unsignedInteger;
}
[[gnu::always_inline]] inline std::optional<std::int64_t> int64Of(const Element& value) {
    // Fractions and unsigned integers beyond the signed range are refused.
    if (value.kind() == Element::Kind::integer) {
        return value.integer();
    }
    return std::nullopt;
}
[[gnu::always_inline]] inline double fractionOf(const Element& value) {
    switch (value.kind()) {
    case Element::Kind::integer:
        return static_cast<double>(value.integer());
    case Element::Kind::unsignedInteger:
        return static_cast<double>(value.unsignedInteger());
    default:
        return value.fraction();
    }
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
    for (Element key = object.first(); !key.closes();) {
        const Element value = key.next();
        visit(key.text(), value);
        key = value.next();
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
template <std::size_t N>
std::array<std::optional<Element>, N> members(const Element& object,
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
    std::size_t i = 0;
    for (Element element = array.first(); !element.closes(); element = element.next()) {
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

[[gnu::always_inline]] inline std::size_t sizeOf(const Element& value) {
    return value.count();
}

} // namespace vesko::json
