#pragma once

#include <optional>
#include <string_view>

namespace vesko {

// A browser's protection status as the agent reports it in the state document.
// `protected_` is written "protected" in JSON; the other values by their own names.
enum class BrowserStatus {
    protected_,
    starting,
    needsExtension,
    closing,
    closedWithoutExtension,
    notRunning,
    unsupported,
    notInstalled
};

std::optional<BrowserStatus> parseBrowserStatus(std::string_view name);
// notRunning for an unknown name.
BrowserStatus browserStatusFromName(std::string_view name);
std::string_view browserStatusName(BrowserStatus status);

} // namespace vesko
