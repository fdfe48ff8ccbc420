#include "plugin_registration.h"

#include "vesko_desktop/platform/plugin_registry.h"

namespace vesko {

void registerGeneratedPlugins(PluginRegistry& registry) {
    // In the platform's order: the update framework, the package information, the analytics client.
    registry.add(std::make_unique<PackageInfo>(PackageInfo::fromBuild()));
}

} // namespace vesko
