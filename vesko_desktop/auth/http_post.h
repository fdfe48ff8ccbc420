#pragma once

#include "vesko_core/json.h"
#include "vesko_desktop/platform/http_exchange.h"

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

// Identity replies are a few kilobytes; anything beyond this is not one.
constexpr qint64 maxIdentityReplyBytes = 1 << 20;

// Posts `body` and waits for the whole reply, within `limit` in all (on the system clock) and
// maxIdentityReplyBytes.
QCoro::Task<HttpReply> httpPost(QNetworkAccessManager& network, QUrl url, QByteArray contentType,
                                QByteArray body, std::chrono::milliseconds limit);

// An application/x-www-form-urlencoded body; every byte outside the unreserved set is percent-encoded,
// so "+" and "&" inside a value survive.
QByteArray formBody(const std::vector<std::pair<QString, QString>>& fields);

// The body as a JSON object, or none when it is not valid UTF-8 JSON or not an object.
std::optional<Json> jsonObject(const QByteArray& body);

} // namespace vesko
