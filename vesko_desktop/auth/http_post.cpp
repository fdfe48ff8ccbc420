#include "http_post.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <memory>
#include <qcoro/qcoronetworkreply.h>

namespace vesko {

QCoro::Task<HttpPostReply> httpPost(QNetworkAccessManager& network, QUrl url, QByteArray contentType,
                                    QByteArray body, std::chrono::milliseconds limit) {
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    if (limit.count() > 0) {
        request.setTransferTimeout(static_cast<int>(limit.count()));
    }
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> reply(
        network.post(request, body), [](QNetworkReply* r) { r->deleteLater(); });
    co_await qCoro(reply.get()).waitForFinished();
    HttpPostReply result;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid()) {
        result.status = status.toInt();
        result.body = reply->readAll();
    } else {
        result.timedOut = reply->error() == QNetworkReply::OperationCanceledError ||
                          reply->error() == QNetworkReply::TimeoutError;
        result.errorText = result.timedOut ? QStringLiteral("Timed out") : reply->errorString();
    }
    co_return result;
}

QByteArray formBody(const std::vector<std::pair<QString, QString>>& fields) {
    QByteArray body;
    for (const auto& [name, value] : fields) {
        if (!body.isEmpty()) {
            body += '&';
        }
        body += QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value);
    }
    return body;
}

std::optional<Json> jsonObject(const QByteArray& body) {
    Json value = Json::parse(body.begin(), body.end(), nullptr, false);
    if (value.is_discarded() || !value.is_object()) {
        return std::nullopt;
    }
    return value;
}

} // namespace vesko
