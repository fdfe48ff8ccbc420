#pragma once

namespace vesko {

class PluginRegistry;

// Registers this platform's plug-ins with the library's registry.
void registerGeneratedPlugins(PluginRegistry& registry);

} // namespace vesko
