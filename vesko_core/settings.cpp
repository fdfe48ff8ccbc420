#include "settings.h"

#include "json_fields.h"
#include "quillfern_filters/enum_names.h"
#include "type_error.h"

#include <limits>

namespace vesko {

namespace {

constexpr EnumNames blockScreenStyleNames(BlockScreenStyle::staticScreen,
                                          {{BlockScreenStyle::staticScreen, "staticScreen"},
                                           {BlockScreenStyle::animatedMascot, "animatedMascot"}});

} // namespace

std::optional<BlockScreenStyle> parseBlockScreenStyle(std::string_view name) {
    return blockScreenStyleNames.parse(name);
}

BlockScreenStyle blockScreenStyleFromName(std::string_view name) {
    return blockScreenStyleNames.fromName(name);
}

std::string_view blockScreenStyleName(BlockScreenStyle style) {
    return blockScreenStyleNames.name(style);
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
