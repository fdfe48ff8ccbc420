/*
 * Fills the sign-in addresses and keys from the build's constants, and joins a base address to a
 * request path, leaving it to httpsUrl whether the result may be used.
 */
#include "identity_endpoints.h"

#include "build_settings.h"
#include "vesko_desktop/service_url.h"

namespace vesko {

IdentityEndpoints IdentityEndpoints::fromBuildSettings() {
    namespace settings = buildsettings;
    return IdentityEndpoints{
        .identityApiKey = QString::fromUtf8(settings::identityApiKey),
        .webAppConfig = QString::fromUtf8(settings::webAppConfig),
        .identityProjectId = QString::fromUtf8(settings::identityProjectId),
        .googleClientId = QString::fromUtf8(settings::googleClientId),
        .googleClientSecret = QString::fromUtf8(settings::googleClientSecret),
        .identityToolkitUrl = QString::fromUtf8(settings::identityToolkitUrl),
        .secureTokenUrl = QString::fromUtf8(settings::secureTokenUrl),
        .googleAuthUrl = QString::fromUtf8(settings::googleAuthUrl),
        .googleTokenUrl = QString::fromUtf8(settings::googleTokenUrl),
        .identitySdkUrl = QString::fromUtf8(settings::identitySdkUrl),
    };
}

std::optional<QUrl> endpointUrl(const QString& base, const QString& path) {
    QString text = base;
    // All trailing slashes go, so the base "host/" and the path "/v1" meet in a single slash. The
    // path must bring its own leading slash, as none is added here.
    while (text.endsWith(QLatin1Char('/'))) {
        text.chop(1);
    }
    return httpsUrl(text + path);
}

} // namespace vesko
