#include "agent_client.h"

#include "agent_errors.h"
#include "agent_protocol.h"
#include "json_access.h"
#include "one_shot.h"
#include "type_error.h"

#include <QPointer>
#include <cmath>
#include <qcoro/qcorolocalsocket.h>
#include <qcoro/qcorosignal.h>

namespace vesko {

// A call waiting for its reply: settled once, with a result or an error.
struct AgentClient::PendingReply {
    std::optional<ParsedJson> result;
    std::exception_ptr error;
    OneShot settled;

    void complete(ParsedJson value) {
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
std::optional<std::int64_t> replyId(const json::Element& message) {
    const auto id = json::member(message, "id");
    if (!id) {
        return std::nullopt;
    }
    if (json::isInteger(*id)) {
        return json::int64Of(*id);
    }
    if (json::isNumber(*id)) {
        const double value = json::fractionOf(*id);
        if (std::isfinite(value) && std::trunc(value) == value && std::fabs(value) < 9.0e15) {
            return static_cast<std::int64_t>(value);
        }
    }
    return std::nullopt;
}

std::string errorMessage(const json::Element& error) {
    const auto message = json::member(error, "message");
    if (message && json::isString(*message)) {
        return std::string(json::text(*message));
    }
    return "Agent error";
}

// Whether a payload is a state notification that carries a document, found without parsing its body:
// simdjson's On-Demand reader indexes the text and looks only at the top-level keys. A key written with
// escapes is not recognised, and text found malformed is not a notification: either frame is then
// parsed in full like any other, which costs only time, or closes the connection in its turn.
bool isStateNotification(std::string_view payload) {
    thread_local simdjson::ondemand::parser parser;
    payload = ParsedJson::withoutByteOrderMark(payload);
    simdjson::ondemand::document document;
    simdjson::error_code error =
        parser.iterate(payload.data(), payload.size(), payload.size() + framePadding).get(document);
    simdjson::ondemand::object object;
    if (error != simdjson::SUCCESS || document.get_object().get(object) != simdjson::SUCCESS) {
        return false;
    }
    // The last occurrence of a key counts, as when the frame is parsed in full.
    bool stateChanged = false;
    bool carriesObject = false;
    for (auto field : object) {
        if (error != simdjson::SUCCESS) {
            break;
        }
        simdjson::ondemand::raw_json_string key;
        if ((error = field.key().get(key)) != simdjson::SUCCESS) {
            break;
        }
        if (key == "method") {
            std::string_view method;
            stateChanged = field.value().get_string().get(method) == simdjson::SUCCESS &&
                           method == protocol::stateChanged;
        } else if (key == "params") {
            simdjson::ondemand::json_type type{};
            error = field.value().type().get(type);
            carriesObject = type == simdjson::ondemand::json_type::object;
        }
    }
    return error == simdjson::SUCCESS && stateChanged && carriesObject;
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

QCoro::Task<ParsedJson> AgentClient::callParsed(std::string method, Json params) {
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
    // Out at once rather than on the next turn of the event loop: a request made as the program ends (a
    // rename committed as the window goes) would otherwise stay in the buffer. The socket takes a
    // frame's few bytes without blocking.
    m_socket->flush();

    co_await reply->settled;
    if (reply->error) {
        std::rethrow_exception(reply->error);
    }
    co_return std::move(*reply->result);
}

QCoro::Task<Json> AgentClient::call(std::string method, Json params) {
    const ParsedJson result = co_await callParsed(std::move(method), std::move(params));
    co_return result.toJson();
}

QCoro::Task<ParsedJson> AgentClient::getState() {
    QPointer<AgentClient> self(this);
    ParsedJson result = co_await callParsed(std::string(protocol::method::getState));
    if (!result.isObject()) {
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
    const qint64 available = m_socket->bytesAvailable();
    if (available <= 0) {
        return;
    }
    // Shared with the decoder's call, which outlives the client when a reply's awaiter deletes it.
    const std::shared_ptr<FrameDecoder> decoder = m_decoder;
    try {
        // The socket's bytes go straight into the decoder's buffer, where the frames are parsed in place.
        decoder->readInto(
            static_cast<std::size_t>(available),
            [this](char* buffer, std::size_t size) {
                return static_cast<std::size_t>(
                    std::max<qint64>(0, m_socket->read(buffer, static_cast<qint64>(size))));
            },
            [this](std::span<const std::string_view> payloads) { handlePayloads(payloads); });
    } catch (const FrameFormatError& error) {
        qWarning("Agent connection closed: %s", error.what());
        if (self) {
            m_socket->abort();
            closeStep();
        }
    }
}

void AgentClient::handlePayloads(std::span<const std::string_view> payloads) {
    // The newest notification that carries a state; the ones before it are skipped. Replies are parsed
    // whatever comes after them.
    std::size_t newest = payloads.size();
    if (payloads.size() > 1) {
        for (std::size_t i = payloads.size(); i-- > 0;) {
            if (isStateNotification(payloads[i])) {
                newest = i;
                break;
            }
        }
    }
    QPointer<AgentClient> self(this);
    for (std::size_t i = 0; i < payloads.size(); ++i) {
        // Closing, even from a listener, ends this read's frames here.
        if (!self || m_closed) {
            return;
        }
        if (i < newest && newest < payloads.size() && isStateNotification(payloads[i])) {
            continue;
        }
        ParsedJson message;
        try {
            message = ParsedJson::parsePadded(payloads[i]);
        } catch (const JsonError& error) {
            throw FrameFormatError(std::string("Malformed frame: ") + error.what());
        }
        handleMessage(message);
    }
}

void AgentClient::handleMessage(const ParsedJson& message) {
    const json::Element& root = message.value();
    if (!json::isObject(root)) {
        return;
    }
    const auto method = json::member(root, "method");
    if (method && json::isString(*method) && json::text(*method) == protocol::stateChanged) {
        const auto params = json::member(root, "params");
        if (params && json::isObject(*params)) {
            emit states(message.sharing(*params));
        }
        return;
    }
    const auto id = replyId(root);
    if (!id) {
        return;
    }
    const auto found = m_pending.find(*id);
    if (found == m_pending.end()) {
        return;
    }
    const auto reply = found->second;
    m_pending.erase(found);
    const auto error = json::member(root, "error");
    if (error && json::isObject(*error)) {
        reply->fail(std::make_exception_ptr(AgentError(errorMessage(*error))));
        return;
    }
    const auto result = json::member(root, "result");
    reply->complete(result ? message.sharing(*result) : ParsedJson());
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
