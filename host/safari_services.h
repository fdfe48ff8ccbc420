#pragma once

#include <QString>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace vesko {

// Safari's extension services, as far as the app uses them.
class SafariServices {
public:
    virtual ~SafariServices() = default;

    // Opens the preferences of the extension; true when the system reports no error.
    virtual QCoro::Task<bool> showExtensionPreferences(QString extensionId) = 0;

    // The extension's enabled flag; nullopt when no state comes back.
    virtual QCoro::Task<std::optional<bool>> isExtensionEnabled(QString extensionId) = 0;
};

// Where Safari does not exist: every request reports that it could not be done.
class UnavailableSafariServices final : public SafariServices {
public:
    QCoro::Task<bool> showExtensionPreferences(QString extensionId) override;
    QCoro::Task<std::optional<bool>> isExtensionEnabled(QString extensionId) override;
};

// Safari's services on the platform the program runs on.
std::unique_ptr<SafariServices> makeSafariServices();

} // namespace vesko
