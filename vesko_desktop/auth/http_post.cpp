/*
 * Builds and sends the sign-in flows' POST requests and reads JSON replies. httpPost bypasses the
 * network cache and leaves the time and size limits to boundedExchange; formBody and jsonObject
 * convert bodies on the way out and in.
 */
#include "http_post.h"

#include "vesko_desktop/platform/clock.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace vesko {

QCoro::Task<HttpReply> httpPost(QNetworkAccessManager& network, QUrl url, QByteArray contentType,
                                QByteArray body, std::chrono::milliseconds limit) {
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    co_return co_await boundedExchange(network.post(request, body), systemClock(),
                                       ExchangeLimits{limit, maxIdentityReplyBytes});
}

QByteArray formBody(const std::vector<std::pair<QString, QString>>& fields) {
    QByteArray body;
    for (const auto& [name, value] : fields) {
        if (!body.isEmpty()) {
            body += '&';
        }
        // Only the separators stay bare: the pairs a=1 and b=x&y give "a=1&b=x%26y".
        body += QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value);
    }
    return body;
}

std::optional<Json> jsonObject(const QByteArray& body) {
    // The last argument turns exceptions off, so malformed input comes back as a discarded value.
    Json value = Json::parse(body.begin(), body.end(), nullptr, false);
    if (value.is_discarded() || !value.is_object()) {
        return std::nullopt;
    }
    return value;
}

} // namespace vesko
