#pragma once

#include <QByteArray>
#include <QString>
#include <chrono>
#include <optional>
#include <qcoro/qcorotask.h>

class QNetworkReply;

namespace vesko {

class Clock;

// What one HTTP exchange may take from a server: the whole exchange, from the request to the last byte
// of the reply, and the reply's body size.
struct ExchangeLimits {
    std::chrono::milliseconds whole;
    qint64 maxReplyBytes;
};

enum class ExchangeFailure {
    none,     // an HTTP answer arrived whole
    timedOut, // the whole-exchange limit ran out first, however many bytes had come
    tooLarge, // the reply announced or sent more than maxReplyBytes
    network,  // no answer: refused, reset, unresolvable
};

struct HttpReply {
    std::optional<int> status; // none unless an answer arrived whole
    QByteArray body;
    ExchangeFailure failure = ExchangeFailure::none;
    QString errorText; // why no answer arrived

    bool timedOut() const { return failure == ExchangeFailure::timedOut; }
};

// Holds a started reply to `limits`: it is aborted when the whole limit passes on `clock` or when more
// than maxReplyBytes are announced or received. Call it right after starting the request.
void limitExchange(QNetworkReply& reply, Clock& clock, const ExchangeLimits& limits);

// The outcome of a finished reply that limitExchange held to the same `limits`.
HttpReply exchangeResult(QNetworkReply& reply, const ExchangeLimits& limits);

// Both, for a coroutine: limits `reply`, waits for it to finish and deletes it later.
QCoro::Task<HttpReply> boundedExchange(QNetworkReply* reply, Clock& clock, ExchangeLimits limits);

} // namespace vesko
