#pragma once

#include "vesko_core/json.h"

#include <QObject>
#include <QString>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace vesko::agent {

// While no app is connected to show its prompt, a browser running without the extension is announced
// through the desktop's notification service on the session bus, and the notice is withdrawn when that
// episode ends. Without a session bus or the service nothing is shown, and that is logged once.
class BrowserWarnings : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    ~BrowserWarnings() override;

    // The state's browser entries as they are at `now`, and whether an app connection is open.
    void update(const Json& browsers, bool appConnected, std::int64_t now);

private:
    struct Notice {
        std::optional<std::int64_t> deadline; // names the episode
        std::optional<std::uint32_t> id;      // the service's id, once it answered
    };

    void show(const std::string& browser, const std::string& name, std::optional<std::int64_t> deadline,
              std::int64_t now);
    void withdraw(Notice& notice);
    bool busReady();

    std::map<std::string, Notice> m_notices; // by browser id
    bool m_unavailableLogged = false;
};

// "m:ss" of a duration in milliseconds, never below 0:00.
QString countdownText(std::int64_t milliseconds);

} // namespace vesko::agent
