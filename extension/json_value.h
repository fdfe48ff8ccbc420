#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vesko {

// Text that is not strict JSON, or a value that cannot be written as JSON.
class JsonError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A JSON value for the Safari bridge, which may use nothing but the standard library. Objects keep their
// key order; numbers keep the text they were read with, so a message passed on is passed on unchanged
// and integers stay distinct from fractions.
class JsonValue {
public:
    enum class Type { null, boolean, number, string, array, object };

    // Arrays and objects nested deeper than this are refused when parsing, so hostile input cannot
    // exhaust the stack.
    static constexpr std::size_t maxDepth = 512;

    JsonValue() = default;
    JsonValue(std::nullptr_t) {}
    JsonValue(bool value);
    template <std::integral T>
    requires(!std::same_as<T, bool>) JsonValue(T value)
        : m_type(Type::number)
        , m_text(std::to_string(value)) {}
    // Throws JsonError for infinities and NaN, which JSON cannot hold.
    JsonValue(double value);
    JsonValue(std::string value);
    JsonValue(std::string_view value);
    JsonValue(const char* value);

    static JsonValue array();
    static JsonValue object();

    // Strict JSON in UTF-8: one value with optional surrounding whitespace. A repeated object key keeps
    // its first position and its last value. Throws JsonError.
    static JsonValue parse(std::string_view text);

    // Compact JSON text. Throws JsonError when a string or key is not valid UTF-8.
    std::string dump() const;

    Type type() const { return m_type; }
    bool isNull() const { return m_type == Type::null; }
    bool isBool() const { return m_type == Type::boolean; }
    bool isNumber() const { return m_type == Type::number; }
    bool isString() const { return m_type == Type::string; }
    bool isArray() const { return m_type == Type::array; }
    bool isObject() const { return m_type == Type::object; }

    // False for anything that is not the boolean true.
    bool asBool() const { return m_type == Type::boolean && m_bool; }
    // The string's text, or a number's text as it was written; empty for the other types.
    const std::string& text() const { return m_text; }
    // True for a number written without fraction or exponent.
    bool isInteger() const;
    // A number's integer value with any fraction cut off; nullopt when it is not a number or its integer
    // part does not fit in 64 bits. Computed from the decimal text, so no precision is lost on the way.
    std::optional<std::int64_t> toInt64() const;

    // Elements of an array, or values of an object in key order.
    const std::vector<JsonValue>& items() const { return m_items; }
    // Keys of an object, parallel to items().
    const std::vector<std::string>& keys() const { return m_keys; }
    std::size_t size() const { return m_items.size(); }

    // Appends to an array.
    void push(JsonValue value);

    // The value under `key`, or null when this is not an object or lacks the key.
    const JsonValue* find(std::string_view key) const;
    bool contains(std::string_view key) const { return find(key) != nullptr; }
    // Replaces the value under `key` in place, or appends the key. Only for objects.
    void set(std::string key, JsonValue value);

private:
    friend class JsonValueParser;

    Type m_type = Type::null;
    bool m_bool = false;
    std::string m_text;
    std::vector<JsonValue> m_items;
    std::vector<std::string> m_keys;
};

} // namespace vesko
