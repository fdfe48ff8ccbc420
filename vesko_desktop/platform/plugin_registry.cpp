/*
 * Packs the version and number from the build settings into a PackageInfo.
 */
#include "plugin_registry.h"

#include "build_settings.h"

namespace vesko {

PackageInfo PackageInfo::fromBuild() {
    return PackageInfo{QString::fromUtf8(buildsettings::version), buildsettings::buildNumber};
}

} // namespace vesko
