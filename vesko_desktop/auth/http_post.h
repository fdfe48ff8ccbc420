#pragma once

#include "vesko_core/json.h"

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <chrono>
#include <optional>
#include <qcoro/qcorotask.h>
#include <utility>
#include <vector>

class QNetworkAccessManager;

namespace vesko {

struct HttpPostReply {
    std::optional<int> status; // none when no HTTP answer arrived
    QByteArray body;
    bool timedOut = false;
    QString errorText; // why no answer arrived
};

// Posts `body` and waits for the whole reply; a limit of zero waits as long as it takes.
QCoro::Task<HttpPostReply> httpPost(QNetworkAccessManager& network, QUrl url, QByteArray contentType,
                                    QByteArray body, std::chrono::milliseconds limit);

// An application/x-www-form-urlencoded body; every byte outside the unreserved set is percent-encoded,
// so "+" and "&" inside a value survive.
QByteArray formBody(const std::vector<std::pair<QString, QString>>& fields);

// The body as a JSON object, or none when it is not valid UTF-8 JSON or not an object.
std::optional<Json> jsonObject(const QByteArray& body);

} // namespace vesko
