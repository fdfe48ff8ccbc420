#pragma once

#include "vesko_core/agent_client.h"
#include "vesko_core/json.h"
#include "vesko_core/settings.h"
#include "vesko_desktop/agent/agent_state.h"
#include "vesko_desktop/platform/clock.h"

#include <QObject>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace vesko {

// An agent control's action: none while there is no connection, so that the control is drawn disabled
// and takes no input.
template <typename Action>
Action whileConnected(bool connected, Action action) {
    return connected ? std::move(action) : Action();
}

// The screens' single door to the agent. It keeps one live client, reconnects on its own every retry
// interval after a failed attempt or a lost connection, holds the latest state and emits `changed()`
// after every change. Requests never throw agent or connection failures: each resolves to a message to
// show, or to nothing on success.
class AgentController : public QObject {
    Q_OBJECT

public:
    using Connect = std::function<QCoro::Task<std::unique_ptr<AgentClient>>()>;
    // What a request resolves to: nullopt on success, otherwise the message to show.
    using Outcome = std::optional<QString>;

    static constexpr std::chrono::milliseconds defaultRetryInterval{2000};
    // A connection whose first state does not arrive within this counts as failed.
    static constexpr std::chrono::milliseconds firstStateLimit{10000};

    // The clock stamps each state's arrival and times the retries and the first state's limit.
    explicit AgentController(Connect connect, std::chrono::milliseconds retryInterval = defaultRetryInterval,
                             Clock& clock = systemClock(), QObject* parent = nullptr);
    ~AgentController() override;

    // The latest state document; nullopt until the first one arrives. Kept while reconnecting.
    const std::optional<AgentState>& state() const { return m_state; }
    // The live connection; null while not connected.
    AgentClient* client() const { return m_client.get(); }
    bool isConnected() const { return m_client != nullptr; }
    // The text form of the last failed connection attempt; cleared on success.
    const std::optional<QString>& error() const { return m_error; }
    bool isRetryPending() const { return m_retryTimer->isActive(); }

    // Starts a connection attempt without waiting for it; a pending retry is cancelled first.
    void connectNow();

    // Sends the request. A JSON object result replaces the state, which is then handed to `onState`.
    QCoro::Task<Outcome> request(std::string method, Json params = Json::object(),
                                 std::function<void(const AgentState&)> onState = {});

    QCoro::Task<Outcome> createProfile(QString name, std::function<void(const QString&)> onCreated,
                                       std::optional<QString> copyOf = std::nullopt);
    QCoro::Task<Outcome> updateProfile(QString id, Json patch);
    QCoro::Task<Outcome> deleteProfile(QString id);
    QCoro::Task<Outcome> lockProfile(QString id, std::optional<std::int64_t> minutes = std::nullopt,
                                     bool untilScheduleEnds = false);
    QCoro::Task<Outcome> setGuard(std::optional<bool> blockUnsupported = std::nullopt,
                                  std::optional<int> graceMinutes = std::nullopt);
    QCoro::Task<Outcome> registerBrowsers();
    QCoro::Task<Outcome> closeBrowser(QString id);
    QCoro::Task<Outcome> setBlockScreenStyle(BlockScreenStyle style);
    QCoro::Task<Outcome> refreshRules();
    QCoro::Task<Outcome> restartAgent();

signals:
    void changed();

private:
    QCoro::Task<> connectAttempt();
    void lost(AgentClient* lostClient);
    // Adopts the document without copying it.
    AgentState setState(const ParsedJson& document);
    void scheduleRetry();
    void dropClient();

    Connect m_connect;
    Clock& m_clock;
    std::chrono::milliseconds m_retryInterval;
    std::unique_ptr<ClockTimer> m_retryTimer;
    std::unique_ptr<AgentClient> m_client;
    std::optional<AgentState> m_state;
    std::optional<QString> m_error;
    bool m_connecting = false;
};

} // namespace vesko
