/*
 * Decides which addresses the app may contact, parsing text strictly and then judging only the
 * scheme and the host, without any network request.
 */
#include "service_url.h"

#include <QHostAddress>

namespace vesko {

namespace {

bool isLoopbackHost(const QString& host) {
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) {
        return true;
    }
    // A name that is no IP literal leaves the address null and is refused, as nothing is resolved
    // here.
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

} // namespace

bool isAllowedServiceUrl(const QUrl& url) {
    if (!url.isValid() || url.host().isEmpty()) {
        return false;
    }
    const QString scheme = url.scheme();
    return scheme == QLatin1String("https") ||
           (scheme == QLatin1String("http") && isLoopbackHost(url.host()));
}

std::optional<QUrl> httpsUrl(const QString& text) {
    const QUrl url(text, QUrl::StrictMode);
    if (!isAllowedServiceUrl(url)) {
        return std::nullopt;
    }
    return url;
}

} // namespace vesko
