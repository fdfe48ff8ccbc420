#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace vesko {

// A JSON value of the wrong type where a record requires one type (or a required key that is missing).
// `key` is the path of the value, such as "lockedUntil" or "schedule.blocks[2].day".
class TypeError : public std::runtime_error {
public:
    TypeError(std::string key, std::string expected)
        : std::runtime_error(describe(key, expected))
        , m_key(std::move(key))
        , m_expected(std::move(expected)) {}

    const std::string& key() const { return m_key; }
    // What the value should have been, such as "an integer".
    const std::string& expected() const { return m_expected; }

    // The same error seen from the enclosing value, e.g. "day" within "blocks[0]" is "blocks[0].day".
    TypeError within(std::string_view parent) const {
        std::string key(parent);
        if (!m_key.empty()) {
            if (m_key.front() != '[' && !key.empty()) {
                key += '.';
            }
            key += m_key;
        }
        return TypeError(std::move(key), m_expected);
    }

private:
    static std::string describe(const std::string& key, const std::string& expected) {
        if (key.empty()) {
            return "Type error: expected " + expected;
        }
        return "Type error: \"" + key + "\" must be " + expected;
    }

    std::string m_key;
    std::string m_expected;
};

// Throws TypeError(key, expected). Out of line, so that the reads that may throw stay small enough to
// be inlined where they are used.
[[noreturn, gnu::cold, gnu::noinline]] inline void throwTypeError(std::string_view key,
                                                                  std::string_view expected) {
    throw TypeError(std::string(key), std::string(expected));
}

} // namespace vesko
