#include "agent_controller.h"

#include "vesko_core/agent_errors.h"
#include "vesko_core/agent_protocol.h"

#include <QPointer>

namespace vesko {

AgentController::AgentController(Connect connect, std::chrono::milliseconds retryInterval, Clock& clock,
                                 QObject* parent)
    : QObject(parent)
    , m_connect(std::move(connect))
    , m_clock(clock)
    , m_retryInterval(retryInterval)
    , m_retryTimer(clock.createTimer()) {
    QObject::connect(m_retryTimer.get(), &ClockTimer::timeout, this, &AgentController::connectNow);
}

AgentController::~AgentController() {
    dropClient();
}

void AgentController::connectNow() {
    m_retryTimer->stop();
    if (m_connecting) {
        return;
    }
    // Started without being awaited: the attempt catches every failure itself.
    connectAttempt();
}

QCoro::Task<> AgentController::connectAttempt() {
    QPointer<AgentController> self(this);
    m_connecting = true;
    AgentClient* connected = nullptr;
    try {
        auto client = co_await m_connect();
        if (!self) {
            co_return;
        }
        connected = client.get();
        dropClient();
        m_client = std::move(client);
        m_error.reset();
        QObject::connect(connected, &AgentClient::states, this, &AgentController::setState);
        QObject::connect(connected, &AgentClient::closed, this, [this, connected] { lost(connected); });
        emit changed();
        // An agent that accepts and never answers would otherwise leave the connection pending for good;
        // closing the client fails the fetch below.
        bool timedOut = false;
        const std::unique_ptr<ClockTimer> limit = m_clock.createTimer();
        QObject::connect(limit.get(), &ClockTimer::timeout, this, [this, connected, &timedOut] {
            timedOut = true;
            if (m_client.get() == connected) {
                dropClient();
            }
        });
        limit->start(firstStateLimit);
        try {
            co_await connected->getState();
        } catch (const std::exception&) {
            if (timedOut) {
                throw SocketError("The agent did not answer within " +
                                  std::to_string(firstStateLimit.count() / 1000) + " seconds");
            }
            throw;
        }
        if (self) {
            m_connecting = false;
        }
    } catch (const std::exception& failure) {
        if (!self) {
            co_return;
        }
        m_connecting = false;
        m_error = QString::fromStdString(failure.what());
        // A connection whose first state fetch failed is closed, so that none leaks.
        if (connected != nullptr && m_client.get() == connected) {
            dropClient();
        }
        emit changed();
        scheduleRetry();
    }
}

void AgentController::dropClient() {
    if (!m_client) {
        return;
    }
    m_client->disconnect(this);
    // Released later, since its own signal may be on the stack; its destructor closes the socket and
    // fails the calls still waiting on it.
    m_client.release()->deleteLater();
}

void AgentController::lost(AgentClient* lostClient) {
    if (lostClient != m_client.get()) {
        return;
    }
    dropClient();
    emit changed();
    scheduleRetry();
}

void AgentController::scheduleRetry() {
    m_retryTimer->start(m_retryInterval);
}

AgentState AgentController::setState(const ParsedJson& document) {
    const AgentState state(document, m_clock.nowMSecsSinceEpoch());
    m_state = state;
    emit changed();
    return state;
}

QCoro::Task<AgentController::Outcome>
AgentController::request(std::string method, Json params, std::function<void(const AgentState&)> onState) {
    if (!m_client) {
        co_return QString::fromUtf8("Vesko isn't running yet.");
    }
    QPointer<AgentController> self(this);
    ParsedJson result;
    try {
        result = co_await m_client->callParsed(std::move(method), std::move(params));
    } catch (const AgentError& error) {
        co_return QString::fromStdString(error.message());
    } catch (const StateError& error) {
        co_return QString::fromStdString(error.message());
    }
    if (result.isObject() && self) {
        // The state of this reply: after `changed` the controller may hold another one, or be gone.
        const AgentState replied = setState(result);
        if (onState) {
            onState(replied);
        }
    }
    co_return std::nullopt;
}

// The request operations only build their params; `request` does the work.

QCoro::Task<AgentController::Outcome>
AgentController::createProfile(QString name, std::function<void(const QString&)> onCreated,
                               std::optional<QString> copyOf) {
    Json params = Json{{"name", name.toStdString()}};
    if (copyOf) {
        params["copyOf"] = copyOf->toStdString();
    }
    auto onState = [onCreated = std::move(onCreated)](const AgentState& state) {
        if (const auto created = state.createdProfileId(); created && onCreated) {
            onCreated(QString::fromStdString(*created));
        }
    };
    return request(std::string(protocol::method::createProfile), std::move(params), std::move(onState));
}

QCoro::Task<AgentController::Outcome> AgentController::updateProfile(QString id, Json patch) {
    return request(std::string(protocol::method::updateProfile),
                   Json{{"id", id.toStdString()}, {"patch", std::move(patch)}});
}

QCoro::Task<AgentController::Outcome> AgentController::deleteProfile(QString id) {
    return request(std::string(protocol::method::deleteProfile), Json{{"id", id.toStdString()}});
}

QCoro::Task<AgentController::Outcome>
AgentController::lockProfile(QString id, std::optional<std::int64_t> minutes, bool untilScheduleEnds) {
    Json params = Json{{"id", id.toStdString()}};
    if (minutes) {
        params["minutes"] = *minutes;
    }
    if (untilScheduleEnds) {
        params["untilScheduleEnds"] = true;
    }
    return request(std::string(protocol::method::lockProfile), std::move(params));
}

QCoro::Task<AgentController::Outcome> AgentController::setGuard(std::optional<bool> blockUnsupported,
                                                                std::optional<int> graceMinutes) {
    Json params = Json::object();
    if (graceMinutes) {
        params["graceMinutes"] = *graceMinutes;
    }
    if (blockUnsupported) {
        params["blockUnsupported"] = *blockUnsupported;
    }
    return request(std::string(protocol::method::setGuard), std::move(params));
}

QCoro::Task<AgentController::Outcome> AgentController::registerBrowsers() {
    return request(std::string(protocol::method::registerBrowsers));
}

QCoro::Task<AgentController::Outcome> AgentController::closeBrowser(QString id) {
    return request(std::string(protocol::method::closeBrowser), Json{{"id", id.toStdString()}});
}

QCoro::Task<AgentController::Outcome> AgentController::setBlockScreenStyle(BlockScreenStyle style) {
    return request(std::string(protocol::method::setBlockScreenStyle),
                   Json{{"style", std::string(blockScreenStyleName(style))}});
}

QCoro::Task<AgentController::Outcome> AgentController::refreshRules() {
    return request(std::string(protocol::method::refreshRules));
}

QCoro::Task<AgentController::Outcome> AgentController::restartAgent() {
    return request(std::string(protocol::method::shutdown));
}

} // namespace vesko
