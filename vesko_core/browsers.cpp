#include "browsers.h"

#include <utility>

namespace vesko {

std::optional<BrowserStatus> parseBrowserStatus(std::string_view name) {
    static constexpr std::pair<std::string_view, BrowserStatus> names[] = {
        {"protected", BrowserStatus::protected_},
        {"starting", BrowserStatus::starting},
        {"needsExtension", BrowserStatus::needsExtension},
        {"closing", BrowserStatus::closing},
        {"closedWithoutExtension", BrowserStatus::closedWithoutExtension},
        {"notRunning", BrowserStatus::notRunning},
        {"unsupported", BrowserStatus::unsupported},
        {"notInstalled", BrowserStatus::notInstalled},
    };
    for (const auto& [text, status] : names) {
        if (text == name) {
            return status;
        }
    }
    return std::nullopt;
}

BrowserStatus browserStatusFromName(std::string_view name) {
    return parseBrowserStatus(name).value_or(BrowserStatus::notRunning);
}

std::string_view browserStatusName(BrowserStatus status) {
    switch (status) {
    case BrowserStatus::protected_:
        return "protected";
    case BrowserStatus::starting:
        return "starting";
    case BrowserStatus::needsExtension:
        return "needsExtension";
    case BrowserStatus::closing:
        return "closing";
    case BrowserStatus::closedWithoutExtension:
        return "closedWithoutExtension";
    case BrowserStatus::unsupported:
        return "unsupported";
    case BrowserStatus::notInstalled:
        return "notInstalled";
    case BrowserStatus::notRunning:
        break;
    }
    return "notRunning";
}

} // namespace vesko
