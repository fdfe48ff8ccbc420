/*
 * Looks up one member of an nlohmann JSON object and turns it into a C++ value, by strict or
 * lenient rules. The strict reads go through present(), which folds a null member into a missing
 * one, and throw TypeError for a value of the wrong type. The lenient reads call member() directly
 * and let their own type test reject null with the rest. Pointers returned here point into the
 * object passed in, so they last only as long as that value stays in it.
 */
#include "json_fields.h"

#include "type_error.h"

#include <cmath>
#include <limits>

namespace vesko {

const Json* member(const Json& object, std::string_view key) {
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

namespace {

const Json* present(const Json& object, std::string_view key) {
    const Json* value = member(object, key);
    return value == nullptr || value->is_null() ? nullptr : value;
}

} // namespace

std::optional<std::string> optionalText(const Json& object, std::string_view key) {
    const Json* value = present(object, key);
    if (value == nullptr) {
        return std::nullopt;
    }
    if (!value->is_string()) {
        throw TypeError(std::string(key), "text");
    }
    return value->get_ref<const std::string&>();
}

std::string requiredText(const Json& object, std::string_view key) {
    auto text = optionalText(object, key);
    // optionalText() has already thrown for a wrong type, so an empty result here means missing or
    // null.
    if (!text) {
        throw TypeError(std::string(key), "text");
    }
    return std::move(*text);
}

std::optional<bool> optionalBool(const Json& object, std::string_view key) {
    const Json* value = present(object, key);
    if (value == nullptr) {
        return std::nullopt;
    }
    if (!value->is_boolean()) {
        throw TypeError(std::string(key), "a boolean");
    }
    return value->get<bool>();
}

std::int64_t integerValue(const Json& value, std::string_view key) {
    if (value.is_number_integer()) {
        // nlohmann counts unsigned numbers as integers too, so they are split off before a signed
        // read could wrap. 9223372036854775807 passes; 9223372036854775808 fails the range test
        // and drops out of both ifs to the throw.
        if (value.is_number_unsigned()) {
            const auto n = value.get<std::uint64_t>();
            if (n <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
                return static_cast<std::int64_t>(n);
            }
        } else {
            return value.get<std::int64_t>();
        }
    }
    throw TypeError(std::string(key), "an integer");
}

std::optional<std::int64_t> optionalInteger(const Json& object, std::string_view key) {
    const Json* value = present(object, key);
    if (value == nullptr) {
        return std::nullopt;
    }
    return integerValue(*value, key);
}

void requireObject(const Json& value, std::string_view key) {
    if (!value.is_object()) {
        throw TypeError(std::string(key), "an object");
    }
}

std::optional<std::int64_t> lenientNumberValue(const Json& value) {
    constexpr std::int64_t int64Max = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t int64Min = std::numeric_limits<std::int64_t>::min();
    // Tested before is_number_integer(), which is true for unsigned numbers as well.
    if (value.is_number_unsigned()) {
        const auto n = value.get<std::uint64_t>();
        return n > static_cast<std::uint64_t>(int64Max) ? int64Max : static_cast<std::int64_t>(n);
    }
    if (value.is_number_integer()) {
        return value.get<std::int64_t>();
    }
    if (value.is_number_float()) {
        const double d = value.get<double>();
        if (std::isnan(d)) {
            return std::nullopt;
        }
        // The bound is 2^63, which a double holds exactly, unlike int64Max. Converting a value
        // from there up would be undefined, so it is clamped, infinity included. -2^63 itself fits
        // and is converted; -2.7 gives -2.
        if (d >= 9223372036854775808.0) {
            return int64Max;
        }
        if (d < -9223372036854775808.0) {
            return int64Min;
        }
        return static_cast<std::int64_t>(d);
    }
    return std::nullopt;
}

std::optional<std::int64_t> lenientNumber(const Json& object, std::string_view key) {
    const Json* value = member(object, key);
    return value == nullptr ? std::nullopt : lenientNumberValue(*value);
}

bool isTrue(const Json& object, std::string_view key) {
    const Json* value = member(object, key);
    return value != nullptr && value->is_boolean() && value->get<bool>();
}

bool isFalse(const Json& object, std::string_view key) {
    // A missing or non-boolean member makes both isTrue() and isFalse() false, so neither is the
    // negation of the other.
    const Json* value = member(object, key);
    return value != nullptr && value->is_boolean() && !value->get<bool>();
}

const std::string* lenientText(const Json& object, std::string_view key) {
    const Json* value = member(object, key);
    return value != nullptr && value->is_string() ? &value->get_ref<const std::string&>() : nullptr;
}

} // namespace vesko
