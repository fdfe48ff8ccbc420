#pragma once

#include <QString>
#include <QUrl>
#include <optional>

namespace vesko {

// Where the sign-in flows send their requests, and the keys they send. The build settings give the real
// values; tests and the development run point the addresses at loopback peers.
struct IdentityEndpoints {
    QString identityApiKey;
    QString webAppConfig; // a JSON object as text
    QString identityProjectId;
    QString googleClientId;
    QString googleClientSecret;

    // Base addresses; each request's path is appended.
    QString identityToolkitUrl;
    QString secureTokenUrl;
    QString googleAuthUrl;
    QString googleTokenUrl;
    QString identitySdkUrl;

    static IdentityEndpoints fromBuildSettings();
};

// The base address with `path` appended, when the base is a service address the app may talk to.
std::optional<QUrl> endpointUrl(const QString& base, const QString& path);

} // namespace vesko
