/*
 * Routes a call to the handler stored under the channel's name; setting a handler again replaces
 * the earlier one.
 */
#include "method_channel.h"

namespace vesko {

void MethodChannels::setHandler(const QString& channel, Handler handler) {
    m_handlers.insert(channel, std::move(handler));
}

// Parameters are taken by value, so they live in the coroutine's frame even when the caller's own
// are gone.
QCoro::Task<MethodResult> MethodChannels::invoke(QString channel, QString method, QVariant arguments) const {
    const auto handler = m_handlers.constFind(channel);
    if (handler == m_handlers.constEnd()) {
        co_return MethodResult::notImplemented();
    }
    co_return co_await (*handler)(std::move(method), std::move(arguments));
}

} // namespace vesko
