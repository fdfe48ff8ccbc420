#pragma once

namespace vesko {

class PluginRegistry;

// Registers the platform plug-ins with the library's registry, in their fixed order.
void registerGeneratedPlugins(PluginRegistry& registry);

} // namespace vesko
