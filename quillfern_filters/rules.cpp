#include "rules.h"

namespace vesko {

FilterLevel filterLevelFromName(std::string_view name) {
    if (name == "always") {
        return FilterLevel::always;
    }
    if (name == "full") {
        return FilterLevel::full;
    }
    return FilterLevel::balanced;
}

std::string_view filterLevelName(FilterLevel level) {
    switch (level) {
    case FilterLevel::always:
        return "always";
    case FilterLevel::full:
        return "full";
    case FilterLevel::balanced:
        break;
    }
    return "balanced";
}

} // namespace vesko
