/*
 * Fetches a JSON configuration, compares its build number with the running one and keeps the
 * result as an offer that install() acts on. checkForUpdates() joins callers onto one SharedCheck,
 * runShared() drives it, and check() fetches, decides and stores. m_installing keeps checks and
 * installs apart: a new check is refused during an install, and one that resumes during an install
 * drops its result. A wait may outlive the object, so a coroutine that needs members afterwards
 * tests a QPointer first. Changes of offer and message are announced with changed().
 */
#include "desktop_updates.h"

#include "build_settings.h"
#include "vesko_core/json.h"
#include "vesko_core/json_fields.h"
#include "vesko_core/type_error.h"
#include "vesko_desktop/platform/clock.h"
#include "vesko_desktop/platform/command_runner.h"
#include "vesko_desktop/platform/environment.h"
#include "vesko_desktop/platform/http_exchange.h"
#include "vesko_desktop/service_url.h"
#include "vesko_desktop/updates/update_framework.h"

#include <QDebug>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <coroutine>
#include <utility>
#include <vector>

namespace vesko {

namespace {

const char* const kInstallFailedMessage = "Could not start the update. Try again.";

bool isVersionText(const std::string& text) {
    // \A and \z: a "$" would also accept a line end after the last number. Nine digits a part keep the
    // text short enough for the banner.
    static const QRegularExpression pattern(QStringLiteral("\\A\\d{1,9}\\.\\d{1,9}\\.\\d{1,9}\\z"));
    return pattern.match(QString::fromStdString(text)).hasMatch();
}

void logCheckFailure(const char* what) {
    qDebug().noquote().nospace() << "Desktop update check failed: " << what;
}

// Opens the page with the desktop's opener, started detached: it may not return until the browser it
// started quits. Throws CommandError when it cannot start.
void openInBrowser(CommandRunner& runner, const QUrl& page) {
    runner.startDetached(QStringLiteral("xdg-open"), QStringList{page.toString()});
}

} // namespace

// Structural faults throw, but a platform without an entry, or with a null one, is simply not
// offered anything. With build 120 and minimumBuild 100, a running build 90 gets a required offer,
// 110 an optional one and 120 none.
std::optional<DesktopUpdateOffer> offeredUpdate(const QByteArray& configuration, std::int64_t currentBuild,
                                                const QString& platform) {
    // The last argument turns off parse exceptions: broken JSON yields a discarded value, which is
    // not an object and fails the next test.
    const Json document = Json::parse(configuration.begin(), configuration.end(), nullptr, false);
    if (!document.is_object()) {
        throw UpdateConfigError("Invalid desktop update configuration.");
    }
    const Json* targets = member(document, "targets");
    if (targets == nullptr || !targets->is_object()) {
        throw UpdateConfigError("Missing desktop release targets.");
    }
    const Json* entry = member(*targets, platform.toStdString());
    if (entry == nullptr || entry->is_null()) {
        return std::nullopt;
    }
    if (!entry->is_object()) {
        throw UpdateConfigError("Invalid desktop release entry.");
    }
    std::optional<std::int64_t> build;
    std::int64_t minimumBuild = 0;
    std::optional<std::string> version;
    try {
        build = optionalInteger(*entry, "build");
        minimumBuild = optionalInteger(*entry, "minimumBuild").value_or(0);
        version = optionalText(*entry, "version");
    } catch (const TypeError&) {
        // A field of the wrong type is made to look like a missing build, so the test below
        // reports it with the same UpdateConfigError.
        build.reset();
    }
    // Requiring build >= minimumBuild means that a running build which is current is never below
    // the minimum, so returning none for it cannot hide a required update.
    if (!build || *build < 1 || minimumBuild < 0 || *build < minimumBuild || !version ||
        !isVersionText(*version)) {
        throw UpdateConfigError("Invalid desktop release version.");
    }
    if (currentBuild >= *build) {
        return std::nullopt;
    }
    return DesktopUpdateOffer{QString::fromStdString(*version), *build, currentBuild < minimumBuild};
}

UpdateAddresses UpdateAddresses::fromBuild() {
    return {QString::fromUtf8(buildsettings::updateConfigUrl),
            QString::fromUtf8(buildsettings::updateFeedUrl), QString::fromUtf8(buildsettings::websiteUrl)};
}

// One check that several callers await; each resumes when it ends.
struct DesktopUpdates::SharedCheck {
    std::optional<UpdateCheckResult> result;
    std::vector<std::coroutine_handle<>> waiters;

    // The result is stored before anyone resumes, and the list is emptied first, so a resumed
    // caller may await this check again without adding to the list being walked.
    void finish(UpdateCheckResult value) {
        result = value;
        for (auto waiter : std::exchange(waiters, {})) {
            waiter.resume();
        }
    }

    // Holds only a pointer: the callers keep the check alive through their shared_ptr.
    struct Awaiter {
        SharedCheck* check;
        bool await_ready() const noexcept { return check->result.has_value(); }
        void await_suspend(std::coroutine_handle<> waiting) { check->waiters.push_back(waiting); }
        UpdateCheckResult await_resume() const noexcept { return *check->result; }
    };
    Awaiter operator co_await() { return Awaiter{this}; }
};

std::unique_ptr<DesktopUpdates> DesktopUpdates::fromBuild(const Environment& environment, Services services,
                                                          const UpdateAddresses& addresses) {
    // A development data directory turns updates off, even when the variable is empty.
    if (environment.value(QStringLiteral("VESKO_DATA_DIR"))) {
        return nullptr;
    }
    const auto configUrl = httpsUrl(addresses.configUrl);
    const auto feedUrl = httpsUrl(addresses.feedUrl);
    if (!configUrl || !feedUrl) {
        return nullptr;
    }
    // An unusable website address does not turn the service off; it only leaves
    // manualDownloadUrl() without a page.
    return std::make_unique<DesktopUpdates>(Endpoints{*configUrl, *feedUrl, httpsUrl(addresses.websiteUrl)},
                                            currentPlatform(), std::move(services));
}

QString DesktopUpdates::currentPlatform() {
#ifdef Q_OS_MACOS
    return QString::fromLatin1(macosPlatform);
#else
    return QString::fromLatin1(linuxPlatform);
#endif
}

DesktopUpdates::DesktopUpdates(Endpoints endpoints, QString platform, Services services, QObject* parent)
    : QObject(parent)
    , m_endpoints(std::move(endpoints))
    , m_platform(std::move(platform))
    , m_services(std::move(services)) {}

DesktopUpdates::~DesktopUpdates() {
    dispose();
}

void DesktopUpdates::start() {
    if (m_disposed) {
        return;
    }
    // A repeated call keeps the existing timer and only adds a check.
    if (!m_timer) {
        m_timer = m_services.clock.createTimer();
        // Started without being awaited: a check catches every failure itself.
        connect(m_timer.get(), &ClockTimer::timeout, this, [this] {
            // Re-armed before the check, so the interval runs from this timeout and not from the
            // end of the reply.
            m_timer->start(recheckInterval);
            checkForUpdates();
        });
        m_timer->start(recheckInterval);
    }
    checkForUpdates();
}

QCoro::Task<UpdateCheckResult> DesktopUpdates::checkForUpdates() {
    if (m_disposed || m_installing) {
        co_return UpdateCheckResult::unavailable;
    }
    std::shared_ptr<SharedCheck> shared = m_inFlight;
    if (!shared) {
        shared = std::make_shared<SharedCheck>();
        // Stored before runShared() because a QCoro task starts running at the call: without a
        // usable build number it finishes there and clears m_inFlight, which a later assignment
        // would fill again with a finished check.
        m_inFlight = shared;
        runShared(shared);
    }
    co_return co_await *shared;
}

QCoro::Task<> DesktopUpdates::runShared(std::shared_ptr<SharedCheck> shared) {
    QPointer<DesktopUpdates> self(this);
    const UpdateCheckResult result = co_await check();
    // Cleared before finish() so that a resumed caller that checks again starts a new check
    // instead of receiving this result. The callers are resumed even when the service is gone, as
    // otherwise they would wait forever.
    if (self && self->m_inFlight == shared) {
        self->m_inFlight.reset();
    }
    shared->finish(result);
}

QCoro::Task<UpdateCheckResult> DesktopUpdates::check() {
    QPointer<DesktopUpdates> self(this);
    try {
        const std::int64_t currentBuild = m_services.package ? m_services.package->buildNumber : 0;
        if (currentBuild <= 0) {
            co_return UpdateCheckResult::unavailable;
        }
        const QByteArray body = co_await fetchConfiguration();
        if (!self) {
            co_return UpdateCheckResult::unavailable;
        }
        const std::optional<DesktopUpdateOffer> next = offeredUpdate(body, currentBuild, m_platform);
        // An install or dispose() may have begun during the fetch; the offer on which the install
        // was based is left as it was.
        if (m_disposed || m_installing) {
            co_return UpdateCheckResult::unavailable;
        }
        // An equal offer leaves the message in place and sends no signal. A check that throws does
        // not reach this point, so the last known offer outlives a failed check.
        if (next != m_offer) {
            m_offer = next;
            m_message.reset();
            emit changed();
        }
        co_return next ? UpdateCheckResult::available : UpdateCheckResult::current;
    } catch (const std::exception& error) {
        logCheckFailure(error.what());
    }
    co_return UpdateCheckResult::failed;
}

QCoro::Task<QByteArray> DesktopUpdates::fetchConfiguration() {
    QNetworkRequest request(m_endpoints.configUrl);
    request.setRawHeader("Cache-Control", "no-cache");
    QNetworkReply* reply = m_services.network.get(request);
    // Kept so that dispose() can abort the request. Nothing after the wait uses this object, which
    // may be gone by then.
    m_reply = reply;
    const HttpReply answer =
        co_await boundedExchange(reply, m_services.clock, ExchangeLimits{checkLimit, maxConfigurationBytes});
    if (!answer.status) {
        throw std::runtime_error(answer.errorText.toStdString());
    }
    if (*answer.status != 200) {
        throw std::runtime_error(QStringLiteral("HTTP status %1").arg(*answer.status).toStdString());
    }
    co_return answer.body;
}

QCoro::Task<> DesktopUpdates::install() {
    if (m_disposed || !m_offer || m_installing) {
        co_return;
    }
    QPointer<DesktopUpdates> self(this);
    // Set before the first wait, so a second install() returns at once and checks answer
    // unavailable until it is cleared.
    m_installing = true;
    m_message.reset();
    emit changed();
    if (m_services.framework != nullptr) {
        co_await startFrameworkInstall();
    } else {
        openDownloadPage();
    }
    if (!self || self->m_disposed) {
        co_return;
    }
    m_installing = false;
    emit changed();
}

QCoro::Task<> DesktopUpdates::startFrameworkInstall() {
    QPointer<DesktopUpdates> self(this);
    UpdateFramework* framework = m_services.framework;
    try {
        if (!m_feedConfigured) {
            co_await framework->setFeedUrl(m_endpoints.feedUrl.toString());
            if (!self) {
                co_return;
            }
            // Set only after the framework accepted the address, so a failed attempt sends it
            // again next time; later installs skip the step.
            m_feedConfigured = true;
        }
        co_await framework->checkForUpdatesInteractively();
    } catch (const std::exception& error) {
        qDebug().noquote().nospace() << "Could not start desktop update: " << error.what();
        if (self) {
            m_message = QString::fromLatin1(kInstallFailedMessage);
        }
    }
}

// Linux has no update framework: installing sends the user to the download page.
void DesktopUpdates::openDownloadPage() {
    const std::optional<QUrl> page = manualDownloadUrl();
    try {
        if (!page) {
            // Thrown to share the handler below; install() sends changed() afterwards, which
            // announces the message.
            throw std::runtime_error("no download page is configured");
        }
        openInBrowser(m_services.runner, *page);
    } catch (const std::exception& error) {
        qDebug().noquote().nospace() << "Linux update failed: " << error.what();
        m_message = QString::fromLatin1(kInstallFailedMessage);
    }
}

std::optional<QUrl> DesktopUpdates::manualDownloadUrl() const {
    if (m_platform != QLatin1String(linuxPlatform) || !m_endpoints.websiteUrl) {
        return std::nullopt;
    }
    QUrl page = *m_endpoints.websiteUrl;
    QString path = page.path();
    // Path "/app//" becomes "/app/linux", and both "/" and an empty path become "/linux".
    while (path.endsWith(QLatin1Char('/'))) {
        path.chop(1);
    }
    page.setPath(path + QStringLiteral("/linux"));
    return page;
}

QCoro::Task<> DesktopUpdates::openManualDownload() {
    const std::optional<QUrl> page = manualDownloadUrl();
    if (!page) {
        co_return;
    }
    QPointer<DesktopUpdates> self(this);
    bool opened = true;
    try {
        openInBrowser(m_services.runner, *page);
    } catch (const std::exception&) {
        opened = false;
    }
    if (opened || !self || self->m_disposed) {
        co_return;
    }
    // Names the page so that the user can still reach it by hand; a successful start leaves any
    // earlier message unchanged.
    m_message =
        QStringLiteral("Could not open your browser. Visit %1 to download Vesko.").arg(page->toString());
    emit changed();
}

void DesktopUpdates::dispose() {
    if (m_disposed) {
        return;
    }
    // Set before the abort: QNetworkReply::abort() emits finished(), which may resume a waiting
    // check inside this call, when the flag has to be set already.
    m_disposed = true;
    if (m_timer != nullptr) {
        m_timer->stop();
    }
    // The network manager is shared; closing this service's client means breaking its own request.
    if (m_reply) {
        m_reply->abort();
    }
    disconnect(this, &DesktopUpdates::changed, nullptr, nullptr);
}

} // namespace vesko
