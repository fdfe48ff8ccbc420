#include "safari_services.h"

namespace vesko {

QCoro::Task<bool> UnavailableSafariServices::showExtensionPreferences(QString) {
    co_return false;
}

QCoro::Task<std::optional<bool>> UnavailableSafariServices::isExtensionEnabled(QString) {
    co_return std::nullopt;
}

std::unique_ptr<SafariServices> makeSafariServices() {
    // Safari's services need Apple's SDK, which this build does not use; on every platform the app is
    // built for today they are unavailable.
    return std::make_unique<UnavailableSafariServices>();
}

} // namespace vesko
