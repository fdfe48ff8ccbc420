#pragma once

#include <QString>
#include <QUrl>
#include <optional>

namespace vesko {

// A service address the app may talk to: an absolute HTTPS URL with a host, or plain HTTP to a loopback
// host (127.0.0.0/8, ::1 or "localhost"), which tests and the development run use. Anything else is none.
std::optional<QUrl> httpsUrl(const QString& text);

// The same rule for a URL that is already parsed.
bool isAllowedServiceUrl(const QUrl& url);

} // namespace vesko
