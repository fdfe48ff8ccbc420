#pragma once

#include "vesko_desktop/analytics/analytics_client.h"
#include "vesko_desktop/platform/http_exchange.h"

#include <QObject>
#include <QPointer>
#include <chrono>
#include <deque>
#include <memory>
#include <vector>

class QNetworkAccessManager;
class QNetworkReply;

namespace vesko {

class Clock;
class ClockTimer;

// The analytics client the app ships: anonymous events, each with an installation id kept in the data
// directory (never a user identity), sent in batches to the service's batch capture endpoint.
//
// Events wait in a bounded queue (the oldest dropped past `maxQueued`). A batch goes out when
// `flushAt` events wait, every `flushInterval` while any wait, on `flush()` and at quit. A network
// failure or a 5xx answer puts the batch back and retries after a growing pause; a 4xx answer drops it.
// No request and no timer while nothing waits. Each batch has `requestLimit` for its whole exchange.
class CaptureClient : public QObject, public AnalyticsClient {
    Q_OBJECT

public:
    static constexpr const char* libraryName = "vesko-desktop";
    static constexpr const char* installationIdFile = "analytics_id";
    // The service answers a batch with a few bytes; more than this is not its answer.
    static constexpr qint64 maxAnswerBytes = 65536;

    struct Options {
        std::size_t maxQueued = 1000;
        std::size_t flushAt = 20;
        std::size_t maxBatch = 100;
        std::chrono::milliseconds flushInterval{30000};
        std::chrono::milliseconds firstRetry{1000};
        std::chrono::milliseconds maxRetry{5 * 60 * 1000};
        std::chrono::milliseconds requestLimit{10000};
        std::chrono::milliseconds quitLimit{2000}; // how long quitting waits for the last batch
    };

    // The clock stamps the events and times the flushes and retries; it must outlive the client.
    CaptureClient(QNetworkAccessManager& network, Clock& clock, QString dataDir, QString libraryVersion,
                  Options options, QObject* parent = nullptr);
    CaptureClient(QNetworkAccessManager& network, Clock& clock, QString dataDir, QString libraryVersion,
                  QObject* parent = nullptr);
    ~CaptureClient() override;

    QCoro::Task<> setup(AnalyticsConfig config) override;
    void screen(const QString& name) override;
    void capture(const QString& event, const Json& properties) override;
    void flush() override;

    // Sends what waits and waits for the answers, at most `quitLimit` in all. A pause after a failure is
    // cut short for one attempt; a failure at quit ends it, so a failing service gets one request.
    void flushBeforeQuit() override;

    bool isReady() const { return m_ready; }
    const QString& installationId() const { return m_installationId; }
    std::size_t queuedCount() const { return m_queue.size(); }
    bool isTimerRunning() const;

private:
    void enqueue(Json event);
    void send();
    void finished(QNetworkReply* reply);
    ExchangeLimits batchLimits() const { return {m_options.requestLimit, maxAnswerBytes}; }
    void scheduleFlush();
    QString readOrCreateInstallationId() const;

    QNetworkAccessManager& m_network;
    Clock& m_clock;
    QString m_dataDir;
    QString m_libraryVersion;
    Options m_options;
    AnalyticsConfig m_config;
    bool m_ready = false;
    QString m_installationId;
    std::deque<Json> m_queue;
    std::vector<Json> m_sending;
    QPointer<QNetworkReply> m_reply;
    std::unique_ptr<ClockTimer> m_flushTimer;
    std::unique_ptr<ClockTimer> m_retryTimer;
    std::chrono::milliseconds m_nextRetry;
};

} // namespace vesko
