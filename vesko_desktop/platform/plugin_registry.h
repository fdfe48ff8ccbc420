#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace vesko {

// The running application's version and build number.
struct PackageInfo {
    QString version;     // major.minor.patch
    int buildNumber = 0; // rises with every build that is shipped

    // The values this build was made with.
    static PackageInfo fromBuild();
};

// The platform services the host hands the library, each registered under its plug-in name. The
// order of registration is kept, since the host registers them in a fixed order.
class PluginRegistry {
public:
    static constexpr const char* packageInfoPluginName = "package_info";

    void registerPackageInfo(PackageInfo info);
    const std::optional<PackageInfo>& packageInfo() const { return m_packageInfo; }

    const QStringList& registeredNames() const { return m_names; }

private:
    void noteRegistration(const QString& name);

    QStringList m_names;
    std::optional<PackageInfo> m_packageInfo;
};

} // namespace vesko
