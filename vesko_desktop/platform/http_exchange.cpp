/*
 * Bounds a network reply in time and size and turns its end into an HttpReply. The timer and the
 * progress signal both lead to cut(), which marks the reply with the reason and aborts it;
 * exchangeResult() reads that mark once the reply has finished. boundedExchange() chains the two
 * and owns the reply.
 */
#include "http_exchange.h"

#include "vesko_core/one_shot.h"
#include "vesko_desktop/platform/clock.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <memory>

namespace vesko {

namespace {

// Why the limit cut a reply, kept on the reply itself.
const char* const failureProperty = "exchangeFailure";

void cut(QNetworkReply& reply, ExchangeFailure why) {
    // A reply may report its full size only once it has finished; too large is too large all the same.
    if (reply.property(failureProperty).isValid()) {
        return;
    }
    // Marked before the abort, because abort() emits finished at once and whoever handles it may
    // read the reason right there.
    reply.setProperty(failureProperty, static_cast<int>(why));
    reply.abort();
}

} // namespace

void limitExchange(QNetworkReply& reply, Clock& clock, const ExchangeLimits& limits) {
    QNetworkReply* raw = &reply;
    // The timer is the reply's child, so it goes with the reply.
    ClockTimer* timer = clock.createTimer(raw).release();
    QObject::connect(timer, &ClockTimer::timeout, raw, [raw] { cut(*raw, ExchangeFailure::timedOut); });
    QObject::connect(raw, &QNetworkReply::finished, timer, &ClockTimer::stop);
    QObject::connect(raw, &QNetworkReply::downloadProgress, raw,
                     [raw, maxBytes = limits.maxReplyBytes](qint64 received, qint64 total) {
                         // An unknown total comes as -1, so then the received count decides. With
                         // a limit of 1000, a total of 1001 cuts at the first report, while
                         // exactly 1000 passes.
                         if (received > maxBytes || total > maxBytes) {
                             cut(*raw, ExchangeFailure::tooLarge);
                         }
                     });
    timer->start(limits.whole);
}

HttpReply exchangeResult(QNetworkReply& reply, const ExchangeLimits& limits) {
    HttpReply result;
    const QVariant failure = reply.property(failureProperty);
    // Checked before the status, as a reply cut midway may already carry one such as 200.
    if (failure.isValid()) {
        result.failure = static_cast<ExchangeFailure>(failure.toInt());
        result.errorText =
            result.failure == ExchangeFailure::timedOut
                ? QStringLiteral("no reply within %1 ms").arg(limits.whole.count())
                : QStringLiteral("the reply is larger than %1 bytes").arg(limits.maxReplyBytes);
        return result;
    }
    const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) {
        result.failure = ExchangeFailure::network;
        result.errorText = reply.errorString();
        return result;
    }
    result.status = status.toInt();
    result.body = reply.readAll();
    return result;
}

QCoro::Task<HttpReply> boundedExchange(QNetworkReply* reply, Clock& clock, ExchangeLimits limits) {
    // Deleted later, since the coroutine may resume inside the reply's own finished signal.
    const std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> owned(
        reply, [](QNetworkReply* r) { r->deleteLater(); });
    limitExchange(*reply, clock, limits);
    // A reply that has already ended does not emit finished again, so waiting for it would never
    // return.
    if (!reply->isFinished()) {
        OneShot done;
        QObject::connect(reply, &QNetworkReply::finished, reply, [&done] { done.fire(); });
        co_await done;
    }
    co_return exchangeResult(*reply, limits);
}

} // namespace vesko
