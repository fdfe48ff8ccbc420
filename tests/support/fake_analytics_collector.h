#pragma once

#include "tests/support/fake_http_server.h"
#include "vesko_core/json.h"

#include <QStringList>
#include <deque>

namespace vesko::testing {

// A loopback stand-in for the analytics service's batch capture endpoint: it records every batch and
// answers with the statuses queued in `statuses` (200 once they run out).
class FakeAnalyticsCollector {
public:
    FakeAnalyticsCollector();

    QUrl host() const { return m_server.url(QString()); }
    FakeHttpServer& server() { return m_server; }

    std::deque<int> statuses;

    // Every request body as JSON, in arrival order (null for a body that is not JSON).
    std::vector<Json> batches() const;
    // The events of every batch, in order.
    std::vector<Json> events() const;
    // Each event as its name followed by its screen name, screen and reason properties, for assertions.
    QStringList eventLines() const;

private:
    FakeHttpServer m_server;
};

} // namespace vesko::testing
