/*
 * Translates browser statuses to and from their names in the state document. Both directions go
 * through one table, so a status is read back under the name it was written with.
 */
#include "browsers.h"

#include "quillfern_filters/enum_names.h"

namespace vesko {

namespace {

// The value protected_ is written "protected", a word the language keeps for itself.
constexpr EnumNames browserStatusNames(BrowserStatus::notRunning,
                                       {{BrowserStatus::protected_, "protected"},
                                        {BrowserStatus::starting, "starting"},
                                        {BrowserStatus::needsExtension, "needsExtension"},
                                        {BrowserStatus::closing, "closing"},
                                        {BrowserStatus::closedWithoutExtension, "closedWithoutExtension"},
                                        {BrowserStatus::notRunning, "notRunning"},
                                        {BrowserStatus::unsupported, "unsupported"},
                                        {BrowserStatus::notInstalled, "notInstalled"}});

} // namespace

// An unknown name gives no value, so the caller can tell it from "notRunning".
std::optional<BrowserStatus> parseBrowserStatus(std::string_view name) {
    return browserStatusNames.parse(name);
}

// Here an unknown name and "notRunning" give the same result; use parseBrowserStatus where the
// difference matters.
BrowserStatus browserStatusFromName(std::string_view name) {
    return browserStatusNames.fromName(name);
}

std::string_view browserStatusName(BrowserStatus status) {
    return browserStatusNames.name(status);
}

} // namespace vesko
