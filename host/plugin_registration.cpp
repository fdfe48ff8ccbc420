#include "plugin_registration.h"

#include "vesko_desktop/platform/plugin_registry.h"

namespace vesko {

void registerGeneratedPlugins(PluginRegistry& registry) {
    // Linux has one plug-in, the package information: an update is installed from the download page,
    // without an update framework, and analytics go through the library's own capture client.
    registry.add(std::make_unique<PackageInfo>(PackageInfo::fromBuild()));
}

} // namespace vesko
