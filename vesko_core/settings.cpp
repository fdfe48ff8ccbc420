#include "settings.h"

#include "json_fields.h"
#include "type_error.h"

#include <limits>

namespace vesko {

std::optional<BlockScreenStyle> parseBlockScreenStyle(std::string_view name) {
    if (name == "staticScreen") {
        return BlockScreenStyle::staticScreen;
    }
    if (name == "animatedMascot") {
        return BlockScreenStyle::animatedMascot;
    }
    return std::nullopt;
}

BlockScreenStyle blockScreenStyleFromName(std::string_view name) {
    return parseBlockScreenStyle(name).value_or(BlockScreenStyle::staticScreen);
}

std::string_view blockScreenStyleName(BlockScreenStyle style) {
    return style == BlockScreenStyle::animatedMascot ? "animatedMascot" : "staticScreen";
}

namespace {

template <typename Value>
GuardSettings readGuardSettings(const Value& object) {
    requireObject(object);
    const std::int64_t grace =
        optionalInteger(object, "graceMinutes").value_or(GuardSettings::defaultGraceMinutes);
    if (grace < std::numeric_limits<int>::min() || grace > std::numeric_limits<int>::max()) {
        throw TypeError("graceMinutes", "an integer of at most 32 bits");
    }
    return GuardSettings(static_cast<int>(grace), optionalBool(object, "blockUnsupported").value_or(false));
}

} // namespace

GuardSettings GuardSettings::fromJson(const Json& object) {
    return readGuardSettings(object);
}

GuardSettings GuardSettings::fromElement(const json::Element& object) {
    return readGuardSettings(object);
}

Json GuardSettings::toJson() const {
    return Json{{"graceMinutes", m_graceMinutes}, {"blockUnsupported", m_blockUnsupported}};
}

} // namespace vesko
