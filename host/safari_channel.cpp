/*
 * Answers the calls that arrive on the Safari method channel by passing them to SafariServices
 * with one fixed extension id. The handler is a coroutine: it awaits the service and wraps the
 * truth value in a MethodResult; a method name it does not know ends in notImplemented.
 */
#include "safari_channel.h"

#include "host/safari_services.h"
#include "vesko_desktop/platform/method_channel.h"

namespace vesko::SafariChannel {

void registerWith(MethodChannels& channels, SafariServices& services) {
    channels.setHandler(QString::fromUtf8(name),
                        [&services](QString method, QVariant) -> QCoro::Task<MethodResult> {
                            const QString extension = QString::fromUtf8(extensionId);
                            if (method == QLatin1String("showExtensionSettings")) {
                                const bool shown = co_await services.showExtensionPreferences(extension);
                                co_return MethodResult::success(shown);
                            }
                            if (method == QLatin1String("isExtensionOn")) {
                                const auto enabled = co_await services.isExtensionEnabled(extension);
                                // No known state answers false, so the caller cannot tell it from
                                // an extension that is off.
                                co_return MethodResult::success(enabled.value_or(false));
                            }
                            co_return MethodResult::notImplemented();
                        });
}

} // namespace vesko::SafariChannel
