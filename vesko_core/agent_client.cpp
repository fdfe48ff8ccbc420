#include "agent_client.h"

#include "agent_errors.h"
#include "agent_protocol.h"
#include "one_shot.h"
#include "type_error.h"

#include <QPointer>
#include <cmath>
#include <qcoro/qcorolocalsocket.h>
#include <qcoro/qcorosignal.h>

namespace vesko {

// A call waiting for its reply: settled once, with a result or an error.
struct AgentClient::PendingReply {
    std::optional<Json> result;
    std::exception_ptr error;
    OneShot settled;

    void complete(Json value) {
        result = std::move(value);
        settled.fire();
    }
    void fail(std::exception_ptr exception) {
        error = std::move(exception);
        settled.fire();
    }
};

namespace {

// Reply ids match by numeric value, so 2 and 2.0 are the same call.
std::optional<std::int64_t> replyId(const Json& message) {
    const auto found = message.find("id");
    if (found == message.end()) {
        return std::nullopt;
    }
    if (found->is_number_integer()) {
        return found->get<std::int64_t>();
    }
    if (found->is_number_float()) {
        const double value = found->get<double>();
        if (std::isfinite(value) && std::trunc(value) == value && std::fabs(value) < 9.0e15) {
            return static_cast<std::int64_t>(value);
        }
    }
    return std::nullopt;
}

std::string errorMessage(const Json& error) {
    const auto message = error.find("message");
    if (message != error.end() && message->is_string()) {
        return message->get<std::string>();
    }
    return "Agent error";
}

} // namespace

QCoro::Task<std::unique_ptr<AgentClient>> AgentClient::connect(AgentPaths paths) {
    Json hello = Json::object();
    hello[std::string(protocol::helloRoleKey)] = protocol::helloAppRole;
    auto transport = co_await AgentTransport::connect(paths, hello);
    co_return std::make_unique<AgentClient>(std::move(transport));
}

AgentClient::AgentClient(std::unique_ptr<AgentTransport> transport, QObject* parent)
    : QObject(parent)
    , m_socket(transport->takeSocket()) {
    QObject::connect(m_socket.get(), &QLocalSocket::readyRead, this, &AgentClient::readAvailable);
    QObject::connect(m_socket.get(), &QLocalSocket::disconnected, this, &AgentClient::closeStep);
    QObject::connect(m_socket.get(), &QLocalSocket::errorOccurred, this, &AgentClient::closeStep);
    if (m_socket->state() != QLocalSocket::ConnectedState) {
        closeStep();
    } else if (m_socket->bytesAvailable() > 0) {
        readAvailable();
    }
}

AgentClient::~AgentClient() {
    m_socket->disconnect(this);
    closeStep();
    m_socket->abort();
}

QCoro::Task<Json> AgentClient::call(std::string method, Json params) {
    if (m_closed) {
        throw StateError(notConnectedMessage);
    }
    const std::int64_t id = m_nextId++;
    auto reply = std::make_shared<PendingReply>();
    m_pending.emplace(id, reply);

    Json request = Json::object();
    request["jsonrpc"] = protocol::jsonRpcVersion;
    request["id"] = id;
    request["method"] = std::move(method);
    request["params"] = params.is_null() ? Json::object() : std::move(params);
    const std::string frame = encodeFrame(request);
    m_socket->write(frame.data(), static_cast<qint64>(frame.size()));

    co_await reply->settled;
    if (reply->error) {
        std::rethrow_exception(reply->error);
    }
    co_return std::move(*reply->result);
}

QCoro::Task<Json> AgentClient::getState() {
    QPointer<AgentClient> self(this);
    Json result = co_await call(std::string(protocol::method::getState));
    if (!result.is_object()) {
        throw TypeError("getState result", "an object");
    }
    if (self) {
        emit self->states(result);
    }
    co_return result;
}

QCoro::Task<> AgentClient::done() {
    if (!m_closed) {
        co_await qCoro(this, &AgentClient::closed);
    }
}

QCoro::Task<> AgentClient::close() {
    QPointer<AgentClient> self(this);
    if (m_socket->state() != QLocalSocket::UnconnectedState) {
        m_socket->disconnectFromServer();
        if (m_socket->state() != QLocalSocket::UnconnectedState) {
            co_await qCoro(*m_socket).waitForDisconnected(std::chrono::seconds(1));
        }
    }
    if (self) {
        self->closeStep();
    }
}

void AgentClient::readAvailable() {
    QPointer<AgentClient> self(this);
    const std::shared_ptr<FrameDecoder> decoder = m_decoder;
    const QByteArray chunk = m_socket->readAll();
    try {
        // Closing, even from a listener, stops the decoder, which ends this chunk's frames there; so does
        // deleting the client.
        decoder->push(std::string_view(chunk.constData(), static_cast<std::size_t>(chunk.size())),
                      [&](Json message) {
                          handleMessage(std::move(message));
                          if (!self) {
                              decoder->stop();
                          }
                      });
    } catch (const FrameFormatError& error) {
        qWarning("Agent connection closed: %s", error.what());
        if (self) {
            m_socket->abort();
            closeStep();
        }
    }
}

void AgentClient::handleMessage(Json message) {
    if (!message.is_object()) {
        return;
    }
    const auto method = message.find("method");
    if (method != message.end() && method->is_string() && *method == protocol::stateChanged) {
        const auto params = message.find("params");
        if (params != message.end() && params->is_object()) {
            emit states(*params);
        }
        return;
    }
    const auto id = replyId(message);
    if (!id) {
        return;
    }
    const auto found = m_pending.find(*id);
    if (found == m_pending.end()) {
        return;
    }
    const auto reply = found->second;
    m_pending.erase(found);
    const auto error = message.find("error");
    if (error != message.end() && error->is_object()) {
        reply->fail(std::make_exception_ptr(AgentError(errorMessage(*error))));
        return;
    }
    const auto result = message.find("result");
    reply->complete(result != message.end() ? std::move(*result) : Json());
}

void AgentClient::closeStep() {
    if (m_closed) {
        return;
    }
    m_closed = true;
    m_decoder->stop();
    // A failed call resumes its awaiter at once, which may delete this client.
    QPointer<AgentClient> self(this);
    auto pending = std::exchange(m_pending, {});
    for (auto& [id, reply] : pending) {
        reply->fail(std::make_exception_ptr(StateError(disconnectedMessage)));
    }
    if (self) {
        emit closed();
    }
}

} // namespace vesko
