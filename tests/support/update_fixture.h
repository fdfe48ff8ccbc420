#pragma once

#include "tests/support/fake_http_server.h"
#include "vesko_desktop/updates/desktop_updates.h"

#include <QByteArray>
#include <QString>

namespace vesko::testing {

// An update configuration offering build 42 of `version` to `platform`, required for builds below
// `minimumBuild` (0: never).
inline QByteArray releaseConfig(const char* platform, int minimumBuild, const char* version = "2.1.0") {
    return QStringLiteral(R"({"targets":{"%1":{"build":42,"version":"%2","minimumBuild":%3}}})")
        .arg(QLatin1String(platform), QLatin1String(version))
        .arg(minimumBuild)
        .toUtf8();
}

// The update service's addresses, its configuration served by `server`.
inline DesktopUpdates::Endpoints loopbackUpdateEndpoints(const FakeHttpServer& server) {
    return {server.url(QStringLiteral("/desktopUpdateConfig")),
            QUrl(QStringLiteral("https://downloads.example.com/macos.xml")),
            QUrl(QStringLiteral("https://vesko.example.com"))};
}

} // namespace vesko::testing
