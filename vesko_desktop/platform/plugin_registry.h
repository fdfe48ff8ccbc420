#pragma once

#include <QString>
#include <memory>
#include <typeindex>
#include <unordered_map>

namespace vesko {

// The running application's version and build number.
struct PackageInfo {
    QString version;     // major.minor.patch
    int buildNumber = 0; // rises with every build that is shipped

    // The values this build was made with.
    static PackageInfo fromBuild();
};

// The platform plug-ins the host hands the library, one of each kind, found by their type: the update
// framework, the package information and the analytics client. Each kind is an interface (or, for the
// package information, a value) of the library's own; the host registers the platform's one.
class PluginRegistry {
public:
    // Registers `plugin` as the one of its kind, replacing any registered before.
    template <typename Plugin>
    void add(std::unique_ptr<Plugin> plugin) {
        m_plugins.insert_or_assign(std::type_index(typeid(Plugin)), std::shared_ptr<void>(std::move(plugin)));
    }

    // The registered plug-in of this kind; null when the host registered none.
    template <typename Plugin>
    Plugin* find() const {
        const auto found = m_plugins.find(std::type_index(typeid(Plugin)));
        return found != m_plugins.end() ? static_cast<Plugin*>(found->second.get()) : nullptr;
    }

private:
    std::unordered_map<std::type_index, std::shared_ptr<void>> m_plugins;
};

} // namespace vesko
