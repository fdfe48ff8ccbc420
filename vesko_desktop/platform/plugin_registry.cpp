#include "plugin_registry.h"

#include "build_settings.h"

namespace vesko {

PackageInfo PackageInfo::fromBuild() {
    return PackageInfo{QString::fromUtf8(buildsettings::version), buildsettings::buildNumber};
}

void PluginRegistry::registerPackageInfo(PackageInfo info) {
    noteRegistration(QString::fromUtf8(packageInfoPluginName));
    m_packageInfo = std::move(info);
}

void PluginRegistry::noteRegistration(const QString& name) {
    m_names.removeAll(name);
    m_names.append(name);
}

} // namespace vesko
