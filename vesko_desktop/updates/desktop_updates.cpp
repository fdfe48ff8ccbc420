#include "desktop_updates.h"

#include "build_settings.h"
#include "vesko_core/json.h"
#include "vesko_core/json_fields.h"
#include "vesko_core/one_shot.h"
#include "vesko_core/type_error.h"
#include "vesko_desktop/platform/clock.h"
#include "vesko_desktop/platform/command_runner.h"
#include "vesko_desktop/platform/environment.h"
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

struct LaterDeleter {
    void operator()(QObject* object) const { object->deleteLater(); }
};

bool isVersionText(const std::string& text) {
    // \A and \z: a "$" would also accept a line end after the last number.
    static const QRegularExpression pattern(QStringLiteral("\\A\\d+\\.\\d+\\.\\d+\\z"));
    return pattern.match(QString::fromStdString(text)).hasMatch();
}

void logCheckFailure(const char* what) {
    qDebug().noquote().nospace() << "Desktop update check failed: " << what;
}

// Opens the page with the desktop's opener. Throws when the opener cannot start or reports a failure.
QCoro::Task<> openInBrowser(CommandRunner& runner, QUrl page) {
    QStringList arguments{page.toString()};
    const CommandResult result = co_await runner.run(QStringLiteral("xdg-open"), arguments);
    if (result.exitCode != 0) {
        throw CommandError(
            QStringLiteral("xdg-open exited with status %1").arg(result.exitCode).toStdString());
    }
}

} // namespace

std::optional<DesktopUpdateOffer> offeredUpdate(const QByteArray& configuration, std::int64_t currentBuild,
                                                const QString& platform) {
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
        build.reset();
    }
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
    if (!m_timer) {
        m_timer = m_services.clock.createTimer();
        // Started without being awaited: a check catches every failure itself.
        connect(m_timer.get(), &ClockTimer::timeout, this, [this] {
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
        m_inFlight = shared;
        runShared(shared);
    }
    co_return co_await *shared;
}

QCoro::Task<> DesktopUpdates::runShared(std::shared_ptr<SharedCheck> shared) {
    QPointer<DesktopUpdates> self(this);
    const UpdateCheckResult result = co_await check();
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
        if (m_disposed || m_installing) {
            co_return UpdateCheckResult::unavailable;
        }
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
    const std::unique_ptr<QNetworkReply, LaterDeleter> reply(m_services.network.get(request));
    QNetworkReply* const raw = reply.get();
    m_reply = raw;

    // The limit covers the whole exchange; a server that trickles bytes gets no longer.
    enum class Cut { none, timeLimit, size };
    auto cut = std::make_shared<Cut>(Cut::none);
    auto done = std::make_shared<OneShot>();
    const std::unique_ptr<ClockTimer> limit = m_services.clock.createTimer();
    QObject::connect(limit.get(), &ClockTimer::timeout, raw, [raw, cut] {
        *cut = Cut::timeLimit;
        raw->abort();
    });
    QObject::connect(raw, &QNetworkReply::downloadProgress, raw, [raw, cut](qint64 received, qint64 total) {
        if (received > maxConfigurationBytes || total > maxConfigurationBytes) {
            *cut = Cut::size;
            raw->abort();
        }
    });
    QObject::connect(raw, &QNetworkReply::finished, raw, [done] { done->fire(); });
    limit->start(checkLimit);
    co_await *done;

    switch (*cut) {
    case Cut::timeLimit:
        throw std::runtime_error(
            QStringLiteral("no reply within %1 ms").arg(checkLimit.count()).toStdString());
    case Cut::size:
        throw std::runtime_error(
            QStringLiteral("the reply is larger than %1 bytes").arg(maxConfigurationBytes).toStdString());
    case Cut::none:
        break;
    }
    const QVariant status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) {
        throw std::runtime_error(raw->errorString().toStdString());
    }
    if (status.toInt() != 200) {
        throw std::runtime_error(QStringLiteral("HTTP status %1").arg(status.toInt()).toStdString());
    }
    co_return raw->readAll();
}

QCoro::Task<> DesktopUpdates::install() {
    if (m_disposed || !m_offer || m_installing) {
        co_return;
    }
    QPointer<DesktopUpdates> self(this);
    m_installing = true;
    m_message.reset();
    emit changed();
    if (m_services.framework != nullptr) {
        co_await startFrameworkInstall();
    } else {
        co_await openDownloadPage();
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
QCoro::Task<> DesktopUpdates::openDownloadPage() {
    QPointer<DesktopUpdates> self(this);
    const std::optional<QUrl> page = manualDownloadUrl();
    try {
        if (!page) {
            throw std::runtime_error("no download page is configured");
        }
        co_await openInBrowser(m_services.runner, *page);
    } catch (const std::exception& error) {
        qDebug().noquote().nospace() << "Linux update failed: " << error.what();
        if (self) {
            m_message = QString::fromLatin1(kInstallFailedMessage);
        }
    }
}

std::optional<QUrl> DesktopUpdates::manualDownloadUrl() const {
    if (m_platform != QLatin1String(linuxPlatform) || !m_endpoints.websiteUrl) {
        return std::nullopt;
    }
    QUrl page = *m_endpoints.websiteUrl;
    QString path = page.path();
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
        co_await openInBrowser(m_services.runner, *page);
    } catch (const std::exception&) {
        opened = false;
    }
    if (opened || !self || self->m_disposed) {
        co_return;
    }
    m_message =
        QStringLiteral("Could not open your browser. Visit %1 to download Vesko.").arg(page->toString());
    emit changed();
}

void DesktopUpdates::dispose() {
    if (m_disposed) {
        return;
    }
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
