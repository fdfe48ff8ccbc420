#include "fake_analytics_collector.h"

namespace vesko::testing {

FakeAnalyticsCollector::FakeAnalyticsCollector() {
    m_server.answer = [this](const HttpRequest& request) {
        if (request.method != "POST" || request.target != "/batch/") {
            return HttpAnswer{404, {}};
        }
        int status = 200;
        if (!statuses.empty()) {
            status = statuses.front();
            statuses.pop_front();
        }
        return HttpAnswer{status, R"({"status":1})"};
    };
}

std::vector<Json> FakeAnalyticsCollector::batches() const {
    std::vector<Json> found;
    for (const HttpRequest& request : m_server.requests()) {
        found.push_back(Json::parse(request.body.toStdString(), nullptr, false));
    }
    return found;
}

std::vector<Json> FakeAnalyticsCollector::events() const {
    std::vector<Json> found;
    for (const Json& batch : batches()) {
        if (batch.is_object() && batch.contains("batch") && batch["batch"].is_array()) {
            for (const Json& event : batch["batch"]) {
                found.push_back(event);
            }
        }
    }
    return found;
}

QStringList FakeAnalyticsCollector::eventLines() const {
    QStringList lines;
    for (const Json& event : events()) {
        QString line = QString::fromStdString(event.value("event", std::string()));
        const Json properties = event.value("properties", Json::object());
        for (const char* key : {"$screen_name", "screen", "reason"}) {
            if (properties.contains(key) && properties[key].is_string()) {
                line += QLatin1Char(' ') + QString::fromStdString(properties[key].get<std::string>());
            }
        }
        lines.append(line);
    }
    return lines;
}

} // namespace vesko::testing
