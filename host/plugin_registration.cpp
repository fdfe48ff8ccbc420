#include "plugin_registration.h"

#include "vesko_desktop/platform/plugin_registry.h"

namespace vesko {

void registerGeneratedPlugins(PluginRegistry& registry) {
    // The update framework's bridge comes first and the analytics client last; they join here as the
    // update and analytics services are built.
    registry.registerPackageInfo(PackageInfo::fromBuild());
}

} // namespace vesko
