/*
 * Queues analytics events in memory and posts them in JSON batches, one request at a time.
 * capture() stamps an event and enqueue() adds it; send() then moves the front of m_queue into
 * m_sending and posts it, and finished() either drops that batch or puts it back. scheduleFlush()
 * runs the flush timer only while events wait and no retry pause is on. setup() must succeed
 * first, because capture(), send() and flushBeforeQuit() return at once until m_ready is set.
 */
#include "capture_client.h"

#include "vesko_core/plain_file.h"
#include "vesko_desktop/platform/clock.h"
#include "vesko_desktop/platform/save_file.h"
#include "vesko_desktop/service_url.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUuid>
#include <algorithm>
#include <stdexcept>

namespace vesko {

CaptureClient::CaptureClient(QNetworkAccessManager& network, Clock& clock, QString dataDir,
                             QString libraryVersion, QObject* parent)
    : CaptureClient(network, clock, std::move(dataDir), std::move(libraryVersion), Options{}, parent) {}

CaptureClient::CaptureClient(QNetworkAccessManager& network, Clock& clock, QString dataDir,
                             QString libraryVersion, Options options, QObject* parent)
    : QObject(parent)
    , m_network(network)
    , m_clock(clock)
    , m_dataDir(std::move(dataDir))
    , m_libraryVersion(std::move(libraryVersion))
    , m_options(std::move(options))
    , m_flushTimer(clock.createTimer())
    , m_retryTimer(clock.createTimer())
    , m_nextRetry(m_options.firstRetry) {
    // send() may do nothing here, for instance while a reply is outstanding, so the timer is armed
    // again as long as events remain.
    connect(m_flushTimer.get(), &ClockTimer::timeout, this, [this] {
        send();
        scheduleFlush();
    });
    connect(m_retryTimer.get(), &ClockTimer::timeout, this, &CaptureClient::send);
}

CaptureClient::~CaptureClient() = default;

QCoro::Task<> CaptureClient::setup(AnalyticsConfig config) {
    if (config.projectKey.isEmpty()) {
        throw std::runtime_error("no project key is configured");
    }
    if (!isAllowedServiceUrl(config.host)) {
        throw std::runtime_error("the ingestion host is not an allowed service address");
    }
    // Storing the id can throw, so it comes before m_ready is set: a client without an id accepts
    // no events.
    m_installationId = readOrCreateInstallationId();
    m_config = std::move(config);
    m_ready = true;
    co_return;
}

QString CaptureClient::readOrCreateInstallationId() const {
    const QString path = QDir(m_dataDir).filePath(QString::fromLatin1(installationIdFile));
    // A UUID without braces is 36 characters, so 64 bytes leave room for a line end. Text that is
    // no UUID is treated like an absent file and replaced by a new id.
    if (const FileRead existing =
            readPlainFile(QFile::encodeName(path).toStdString(), 64, LinkPolicy::follow);
        existing.bytes) {
        const QUuid id(QString::fromStdString(*existing.bytes).trimmed());
        if (!id.isNull()) {
            return id.toString(QUuid::WithoutBraces);
        }
    }
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    if (const auto error = saveFileAtomically(path, id.toStdString(), 0600)) {
        throw std::runtime_error(
            QStringLiteral("cannot store the installation id in %1: %2").arg(path, *error).toStdString());
    }
    return id;
}

void CaptureClient::screen(const QString& name) {
    Json properties = Json::object();
    properties["$screen_name"] = name.toStdString();
    capture(QStringLiteral("$screen"), properties);
}

void CaptureClient::capture(const QString& event, const Json& properties) {
    if (!m_ready) {
        return;
    }
    // Properties that are not an object are dropped, since the keys below could not be added to
    // them; the event itself is still queued.
    Json described = properties.is_object() ? properties : Json::object();
    described["distinct_id"] = m_installationId.toStdString();
    described["$lib"] = libraryName;
    described["$lib_version"] = m_libraryVersion.toStdString();
    // Events stay anonymous: no person profile is made from the installation id.
    described["$process_person_profile"] = false;
    Json entry = Json::object();
    entry["event"] = event.toStdString();
    entry["properties"] = std::move(described);
    entry["timestamp"] = m_clock.now().toUTC().toString(Qt::ISODateWithMs).toStdString();
    // The service drops a second copy of an event with the same id, so a retried batch counts once.
    entry["uuid"] = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
    enqueue(std::move(entry));
}

void CaptureClient::enqueue(Json event) {
    m_queue.push_back(std::move(event));
    while (m_queue.size() > m_options.maxQueued) {
        m_queue.pop_front();
    }
    if (m_queue.size() >= m_options.flushAt) {
        send();
    }
    scheduleFlush();
}

void CaptureClient::flush() {
    send();
}

bool CaptureClient::isTimerRunning() const {
    return m_flushTimer->isActive() || m_retryTimer->isActive();
}

void CaptureClient::scheduleFlush() {
    // The retry pause, when one runs, decides when the next batch goes.
    const bool waiting = !m_queue.empty() && !m_retryTimer->isActive();
    if (!waiting) {
        m_flushTimer->stop();
    } else if (!m_flushTimer->isActive()) {
        m_flushTimer->start(m_options.flushInterval);
    }
}

void CaptureClient::send() {
    // One request at a time keeps m_sending tied to m_reply; a call during a retry pause also
    // leaves the events where they are.
    if (!m_ready || m_reply || m_queue.empty() || m_retryTimer->isActive()) {
        return;
    }
    const std::size_t count = std::min(m_queue.size(), m_options.maxBatch);
    m_sending.assign(std::make_move_iterator(m_queue.begin()),
                     std::make_move_iterator(m_queue.begin() + static_cast<std::ptrdiff_t>(count)));
    m_queue.erase(m_queue.begin(), m_queue.begin() + static_cast<std::ptrdiff_t>(count));

    Json body = Json::object();
    body["api_key"] = m_config.projectKey.toStdString();
    // The body gets a copy, and m_sending keeps the batch until the answer, so that finished() can
    // put it back.
    body["batch"] = m_sending;
    QNetworkRequest request(m_config.host.resolved(QUrl(QStringLiteral("/batch/"))));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    QNetworkReply* reply = m_network.post(request, QByteArray::fromStdString(body.dump()));
    limitExchange(*reply, m_clock, batchLimits());
    m_reply = reply;
    connect(reply, &QNetworkReply::finished, this, [this, reply] { finished(reply); });
    scheduleFlush();
}

void CaptureClient::finished(QNetworkReply* reply) {
    reply->deleteLater();
    m_reply = nullptr;
    const int code = exchangeResult(*reply, batchLimits()).status.value_or(0);
    // An exchange that yields no status reads as 0 and is retried like a 5xx.
    if (code == 0 || code >= 500) {
        // Back in front, in order; the bound still holds, dropping the oldest.
        m_queue.insert(m_queue.begin(), std::make_move_iterator(m_sending.begin()),
                       std::make_move_iterator(m_sending.end()));
        m_sending.clear();
        while (m_queue.size() > m_options.maxQueued) {
            m_queue.pop_front();
        }
        m_retryTimer->start(m_nextRetry);
        // With the defaults the pauses run 1, 2, 4 and so on to 256 seconds, then stay at 300; an
        // answer below 500 resets them.
        m_nextRetry = std::min(m_nextRetry * 2, m_options.maxRetry);
    } else {
        // Accepted, or refused for good (a 4xx will not change on a second try).
        m_sending.clear();
        m_nextRetry = m_options.firstRetry;
        // If 150 events are left after a batch of 100, requests of 100 and 50 follow one another
        // without waiting for flushInterval; fewer than flushAt wait for the timer.
        if (m_queue.size() >= m_options.flushAt) {
            send();
        }
    }
    scheduleFlush();
}

void CaptureClient::flushBeforeQuit() {
    if (!m_ready) {
        return;
    }
    // The event loop is ending: wait here, within a bound, for the last batches. A batch that fails
    // starts the retry pause, which nothing will wait for now.
    const QDeadlineTimer deadline(m_options.quitLimit);
    m_retryTimer->stop();
    while (!deadline.hasExpired() && !m_retryTimer->isActive() && (m_reply || !m_queue.empty())) {
        // The loop condition rules out an empty queue and a retry pause here, so send() does post
        // and m_reply is set for the connect below.
        if (!m_reply) {
            send();
        }
        QEventLoop loop;
        // send() connected finished() to this reply earlier, and Qt runs slots in connection
        // order, so m_reply, the queue and the retry timer are up to date when the loop ends and
        // the condition is checked again.
        connect(m_reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(static_cast<int>(deadline.remainingTime()), &loop, &QEventLoop::quit);
        loop.exec();
    }
}

} // namespace vesko
