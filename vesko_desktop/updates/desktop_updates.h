#pragma once

#include "vesko_desktop/platform/plugin_registry.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <stdexcept>

class QNetworkAccessManager;
class QNetworkReply;

namespace vesko {

class ClockTimer;
class Clock;
class CommandRunner;
class Environment;
class UpdateFramework;

// A newer build on offer; `required` when the running build is below the lowest one still allowed.
struct DesktopUpdateOffer {
    QString version; // major.minor.patch
    std::int64_t build = 0;
    bool required = false;

    bool operator==(const DesktopUpdateOffer&) const = default;
};

enum class UpdateCheckResult {
    available,   // an update is on offer
    current,     // no update
    unavailable, // checking is impossible here: disposed, installing, or no usable build number
    failed,      // the configuration was unreachable, unreadable or invalid
};

// An update configuration that cannot be used; the text is the one the log shows.
class UpdateConfigError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The decision on one configuration reply: the offer for a running build on a platform, or none
// when that build is current or the platform has no release. Throws UpdateConfigError.
std::optional<DesktopUpdateOffer> offeredUpdate(const QByteArray& configuration, std::int64_t currentBuild,
                                                const QString& platform);

// The addresses as the build settings give them, before they are checked.
struct UpdateAddresses {
    QString configUrl;
    QString feedUrl;
    QString websiteUrl;

    static UpdateAddresses fromBuild();
};

// Decides whether a newer build exists and whether the running one may still be used, from a JSON
// configuration read at start and every 30 minutes, and starts an install. Notifies `changed()` when
// the offer changes, when an install starts and ends, and when a manual download cannot be opened.
class DesktopUpdates : public QObject {
    Q_OBJECT

public:
    static constexpr const char* macosPlatform = "macos-x64";
    static constexpr const char* linuxPlatform = "linux-x64";
    // Replies beyond this size are not a configuration; reading stops there.
    static constexpr qint64 maxConfigurationBytes = 1 << 20;

    struct Endpoints {
        QUrl configUrl;
        QUrl feedUrl;
        std::optional<QUrl> websiteUrl; // the product's web site, whose "/linux" page offers downloads
    };

    struct Services {
        QNetworkAccessManager& network;
        CommandRunner& runner;
        UpdateFramework* framework;         // none on Linux, where installing means the download page
        std::optional<PackageInfo> package; // the running build; none when it cannot be read
        Clock& clock;                       // times the check's limit and the re-checks
    };

    static constexpr std::chrono::milliseconds checkLimit{10000};
    static constexpr std::chrono::milliseconds recheckInterval{30 * 60 * 1000};

    // The service for this build, or none when updates are off: with VESKO_DATA_DIR set at all, or
    // when the configuration or feed address is not an allowed service address.
    static std::unique_ptr<DesktopUpdates>
    fromBuild(const Environment& environment, Services services,
              const UpdateAddresses& addresses = UpdateAddresses::fromBuild());

    // The key of the platform this program runs on.
    static QString currentPlatform();

    DesktopUpdates(Endpoints endpoints, QString platform, Services services, QObject* parent = nullptr);
    ~DesktopUpdates() override;

    const Endpoints& endpoints() const { return m_endpoints; }
    const QString& platform() const { return m_platform; }

    // Starts the periodic re-check and checks once now without waiting.
    void start();
    // One check, shared by every caller while it runs.
    QCoro::Task<UpdateCheckResult> checkForUpdates();
    // Hands the offer to the update framework (on Linux: to the download page).
    QCoro::Task<> install();
    // The manual download page; only on Linux.
    std::optional<QUrl> manualDownloadUrl() const;
    // Opens that page in the browser.
    QCoro::Task<> openManualDownload();
    // Stops everything; a check still running then changes nothing.
    void dispose();

    const std::optional<DesktopUpdateOffer>& offer() const { return m_offer; }
    const std::optional<QString>& message() const { return m_message; }
    bool installing() const { return m_installing; }
    // A check is running; callers of checkForUpdates() now share it.
    bool isChecking() const { return m_inFlight != nullptr; }

signals:
    void changed();

private:
    struct SharedCheck;

    QCoro::Task<> runShared(std::shared_ptr<SharedCheck> shared);
    QCoro::Task<UpdateCheckResult> check();
    QCoro::Task<QByteArray> fetchConfiguration();
    QCoro::Task<> startFrameworkInstall();
    void openDownloadPage();

    Endpoints m_endpoints;
    QString m_platform;
    Services m_services;
    std::unique_ptr<ClockTimer> m_timer;
    std::shared_ptr<SharedCheck> m_inFlight;
    QPointer<QNetworkReply> m_reply;
    bool m_disposed = false;
    bool m_feedConfigured = false;
    std::optional<DesktopUpdateOffer> m_offer;
    std::optional<QString> m_message;
    bool m_installing = false;
};

} // namespace vesko
