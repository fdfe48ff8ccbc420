#pragma once

#include "json.h"

#include <optional>
#include <string_view>

namespace vesko {

// What the agent shows for a blocked website.
enum class BlockScreenStyle { staticScreen, animatedMascot };

// staticScreen for an unknown name; the parse form gives none.
std::optional<BlockScreenStyle> parseBlockScreenStyle(std::string_view name);
BlockScreenStyle blockScreenStyleFromName(std::string_view name);
std::string_view blockScreenStyleName(BlockScreenStyle style);

// The browser guard's settings.
class GuardSettings {
public:
    static constexpr int defaultGraceMinutes = 2;

    explicit GuardSettings(int graceMinutes = defaultGraceMinutes, bool blockUnsupported = false)
        : m_graceMinutes(graceMinutes)
        , m_blockUnsupported(blockUnsupported) {}

    // Missing or null members take their defaults; a value of the wrong type throws TypeError.
    static GuardSettings fromJson(const Json& object);
    // The same rules for an element of a document parsed by simdjson.
    static GuardSettings fromElement(const json::Element& object);
    // "graceMinutes" then "blockUnsupported".
    Json toJson() const;

    // Minutes a browser may run without the extension before the agent closes it; 0 only reminds.
    int graceMinutes() const { return m_graceMinutes; }
    // Also close browsers that cannot carry the extension.
    bool blockUnsupported() const { return m_blockUnsupported; }

    bool operator==(const GuardSettings&) const = default;

private:
    int m_graceMinutes;
    bool m_blockUnsupported;
};

} // namespace vesko
