#pragma once

#include "vesko_core/json.h"

#include <QString>
#include <QUrl>
#include <qcoro/qcorotask.h>

namespace vesko {

struct AnalyticsConfig {
    QString projectKey;
    QUrl host; // the service's ingestion host
};

// A product-analytics client: events are queued and sent in the background. Only `setup` reports a
// failure; the other calls never fail and do nothing before a successful set-up.
class AnalyticsClient {
public:
    virtual ~AnalyticsClient() = default;

    // Fails with an exception whose text says why; nothing is ever sent then.
    virtual QCoro::Task<> setup(AnalyticsConfig config) = 0;
    virtual void screen(const QString& name) = 0;
    virtual void capture(const QString& event, const Json& properties) = 0;
    // Sends what is waiting now.
    virtual void flush() = 0;
    // Sends what is waiting and waits a short, bounded while for the answer: the last call of a run.
    virtual void flushBeforeQuit() = 0;
};

} // namespace vesko
