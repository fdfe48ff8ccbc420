/*
 * Serves one HTTP request per connection to programs on this machine, with all waiting done in
 * coroutines on the Qt event loop. acceptPending turns away surplus connections and those of other
 * users, wraps the rest in a LoopbackExchange and starts serve, which gathers bytes until
 * findHeadEnd sees a whole head, parses it and awaits the handler. Socket signals, the deadline
 * timer and drop end a wait through wake, and the woken code looks again at the socket, m_broken
 * and the deadline. At the end forget decides how the exchange goes; until it leaves m_exchanges
 * it counts against the connection limit.
 */
#include "loopback_http.h"

#include "vesko_core/one_shot.h"

#include <QDebug>
#include <QFile>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtEndian>
#include <algorithm>
#include <array>
#include <cstring>
#include <unistd.h>

namespace vesko {

namespace {

bool isTokenChar(char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
        return true;
    }
    return QByteArrayView("!#$%&'*+-.^_`|~").contains(c);
}

bool isToken(QByteArrayView text) {
    // The test for emptiness is needed because all_of is true for an empty range.
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), isTokenChar);
}

// Visible ASCII and, in header values, spaces, tabs and bytes of UTF-8 text; never a control character.
bool isFieldChar(char c) {
    // Plain char may be signed; without the cast, the bytes of UTF-8 text from 0x80 up would be
    // negative and fail the comparison with 0x20.
    const auto byte = static_cast<unsigned char>(c);
    return byte == '\t' || (byte >= 0x20 && byte != 0x7f);
}

bool isTargetChar(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte > 0x20 && byte < 0x7f;
}

std::optional<qint64> parseLength(QByteArrayView text) {
    // Fifteen digits stay below 10^15, so the sum further down cannot overflow a qint64. Signs and
    // inner spaces fail the digit test; leading zeros pass, so "007" is 7.
    if (text.isEmpty() || text.size() > 15) {
        return std::nullopt;
    }
    qint64 value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + (c - '0');
    }
    return value;
}

QByteArray reasonPhrase(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 400:
        return "Bad Request";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 408:
        return "Request Timeout";
    case 409:
        return "Conflict";
    case 431:
        return "Request Header Fields Too Large";
    case 500:
        return "Internal Server Error";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

// The body repeats the reason as text: status 400 gives "Bad Request" and a newline.
HttpResponse plainStatus(int status) {
    return HttpResponse{status, {{"Content-Type", "text/plain; charset=utf-8"}}, reasonPhrase(status) + '\n'};
}

std::optional<quint32> hexWord(QByteArrayView text) {
    if (text.size() != 8) {
        return std::nullopt;
    }
    quint32 value = 0;
    for (const char c : text) {
        const int digit = c >= '0' && c <= '9'   ? c - '0'
                          : c >= 'A' && c <= 'F' ? c - 'A' + 10
                          : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                                 : -1;
        if (digit < 0) {
            return std::nullopt;
        }
        value = value * 16 + static_cast<quint32>(digit);
    }
    return value;
}

// An "address:port" field of a socket table: the address as the kernel's 32-bit words in the machine's
// own byte order (one for IPv4, four for IPv6), the port in hexadecimal.
std::optional<std::pair<QHostAddress, quint16>> tableEnd(QByteArrayView field) {
    const qsizetype colon = field.indexOf(':');
    // The colon's place tells the family: 8 hex digits before it for IPv4, 32 for IPv6. Exactly 4
    // port digits must follow, so "0100007F:1F90" passes and gives port 8080.
    if (colon < 0 || field.size() - colon - 1 != 4 || (colon != 8 && colon != 32)) {
        return std::nullopt;
    }
    bool ok = false;
    const uint port = field.sliced(colon + 1).toByteArray().toUInt(&ok, 16);
    if (!ok) {
        return std::nullopt;
    }
    std::array<quint8, 16> bytes{};
    const qsizetype words = colon / 8;
    for (qsizetype i = 0; i < words; ++i) {
        const auto word = hexWord(field.sliced(i * 8, 8));
        if (!word) {
            return std::nullopt;
        }
        // Copying the word in the machine's own order undoes the kernel's printing and leaves the
        // address bytes in network order. On a little-endian machine "0100007F" is the word
        // 0x0100007F, stored as 7F 00 00 01, which is 127.0.0.1.
        std::memcpy(bytes.data() + i * 4, &*word, 4);
    }
    const QHostAddress address =
        words == 1 ? QHostAddress(qFromBigEndian<quint32>(bytes.data())) : QHostAddress(bytes.data());
    return std::pair{address, static_cast<quint16>(port)};
}

bool sameEnd(const std::pair<QHostAddress, quint16>& row, TcpEnd end) {
    return row.second == end.port && row.first.isEqual(end.address, QHostAddress::ConvertV4MappedToIPv4);
}

// Whether the process at the other end of `socket` runs as this process's user. Where the socket tables
// cannot be read (not Linux), there is no telling, and the answer is yes.
bool isOwnUsersConnection(const QTcpSocket& socket) {
    const QHostAddress peer = socket.peerAddress();
    const QHostAddress local = socket.localAddress();
    bool readable = false;
    for (const char* path : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        QFile table(QString::fromLatin1(path));
        if (!table.open(QIODevice::ReadOnly)) {
            continue;
        }
        readable = true;
        // The peer's own socket: its local end is the peer, its remote end this server.
        if (const auto owner =
                socketOwnerInTable(table.readAll(), {peer, socket.peerPort()}, {local, socket.localPort()})) {
            return *owner == ::geteuid();
        }
    }
    // No row matched. If at least one table could be read, the owner counts as a stranger and the
    // connection is refused.
    return !readable;
}

} // namespace

const QByteArray* HttpRequestHead::header(QByteArrayView name) const {
    for (const auto& [key, value] : headers) {
        if (key == name) {
            return &value;
        }
    }
    return nullptr;
}

std::optional<unsigned> socketOwnerInTable(QByteArrayView table, TcpEnd local, TcpEnd remote) {
    qsizetype position = 0;
    while (position < table.size()) {
        qsizetype end = table.indexOf('\n', position);
        if (end < 0) {
            end = table.size();
        }
        // The kernel pads its columns with runs of spaces; simplified() reduces these to one each,
        // so the split gives one field per column.
        const QList<QByteArray> fields =
            table.sliced(position, end - position).toByteArray().simplified().split(' ');
        // After a last line without a newline this is one past the end of the table, which also
        // ends the loop.
        position = end + 1;
        // "sl" "local_address" "rem_address" "st" "tx_queue:rx_queue" "tr:tm->when" "retrnsmt" "uid" …
        if (fields.size() < 8 || !fields[0].endsWith(':')) {
            // The title row is skipped here: its first field is "sl", while data rows begin with a
            // number and a colon, as in "0:".
            continue;
        }
        const auto from = tableEnd(fields[1]);
        const auto to = tableEnd(fields[2]);
        if (!from || !to || !sameEnd(*from, local) || !sameEnd(*to, remote)) {
            continue;
        }
        bool ok = false;
        const uint uid = fields[7].toUInt(&ok, 10);
        if (ok) {
            return uid;
        }
    }
    return std::nullopt;
}

qsizetype findHeadEnd(QByteArrayView buffer) {
    const qsizetype at = buffer.indexOf(QByteArrayView("\r\n\r\n"));
    // The 4 steps over the two CRLF pairs. For "GET / HTTP/1.1" and its empty line the match is at
    // 14 and the result is 18, the count of bytes to read as the head.
    return at < 0 ? -1 : at + 4;
}

std::optional<HttpRequestHead> parseRequestHead(QByteArrayView head, const HttpHeadLimits& limits) {
    if (head.size() > limits.maxHeadBytes) {
        return std::nullopt;
    }
    HttpRequestHead request;
    qsizetype position = 0;
    bool firstLine = true;
    bool sawTransferEncoding = false;
    int headerCount = 0;
    while (position < head.size()) {
        const qsizetype end = head.indexOf(QByteArrayView("\r\n"), position);
        if (end < 0) {
            return std::nullopt;
        }
        const QByteArrayView line = head.sliced(position, end - position);
        position = end + 2;
        if (firstLine) {
            firstLine = false;
            const qsizetype firstSpace = line.indexOf(' ');
            const qsizetype lastSpace = line.lastIndexOf(' ');
            // Two different spaces are needed, with a method before the first. Splitting at the
            // first and last space puts any further space into the target, where isTargetChar
            // refuses it.
            if (firstSpace <= 0 || lastSpace == firstSpace) {
                return std::nullopt;
            }
            const QByteArrayView method = line.first(firstSpace);
            const QByteArrayView target = line.sliced(firstSpace + 1, lastSpace - firstSpace - 1);
            const QByteArrayView version = line.sliced(lastSpace + 1);
            if (!isToken(method) || target.isEmpty() || target.front() != '/' ||
                !std::all_of(target.begin(), target.end(), isTargetChar) ||
                (version != QByteArrayView("HTTP/1.1") && version != QByteArrayView("HTTP/1.0"))) {
                return std::nullopt;
            }
            request.method = method.toByteArray();
            request.target = target.toByteArray();
            const qsizetype question = target.indexOf('?');
            // The target "/done?code=1" gives the path "/done" and the query "code=1"; without a
            // "?" the query is empty. A second "?" stays in the query.
            request.path = (question < 0 ? target : target.first(question)).toByteArray();
            request.query = question < 0 ? QByteArray() : target.sliced(question + 1).toByteArray();
            continue;
        }
        if (line.isEmpty()) {
            // The empty line closes the head; nothing may follow it.
            if (position != head.size()) {
                return std::nullopt;
            }
            break;
        }
        // Counting before comparing lets exactly maxHeaders lines through; with 64, the 65th fails
        // the parse.
        if (++headerCount > limits.maxHeaders) {
            return std::nullopt;
        }
        const qsizetype colon = line.indexOf(':');
        // The name must be a token right up to the colon. This refuses a space before the colon,
        // and also a folded line, which starts with a space or tab.
        if (colon <= 0 || !isToken(line.first(colon)) ||
            !std::all_of(line.begin(), line.end(), isFieldChar)) {
            return std::nullopt;
        }
        const QByteArray name = line.first(colon).toByteArray().toLower();
        const QByteArray value = line.sliced(colon + 1).toByteArray().trimmed();
        if (name == "content-length") {
            const auto length = parseLength(value);
            // A repeated Content-Length is accepted when the numbers agree, as with 5 and 5, and
            // refused when they differ, since the end of the body would then be unclear.
            if (!length || (request.contentLength && *request.contentLength != *length)) {
                return std::nullopt;
            }
            request.contentLength = length;
        } else if (name == "transfer-encoding") {
            sawTransferEncoding = true;
        }
        request.headers.emplace_back(name, value);
    }
    // firstLine is still set when the head was empty. Transfer-Encoding and Content-Length may
    // come in either order, so their conflict can be judged only after the last header.
    if (firstLine || (sawTransferEncoding && request.contentLength)) {
        return std::nullopt;
    }
    return request;
}

// Names and values are written as given, without escaping, so callers must keep line breaks out of
// them. Content-Length counts the bytes of the body.
QByteArray HttpResponse::serialize() const {
    QByteArray bytes = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) + "\r\n";
    for (const auto& [name, value] : headers) {
        bytes += name + ": " + value + "\r\n";
    }
    bytes += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    bytes += "Connection: close\r\n\r\n";
    bytes += body;
    return bytes;
}

LoopbackExchange::LoopbackExchange(QTcpSocket* socket, qsizetype maxBodyBytes)
    : m_socket(socket)
    , m_maxBodyBytes(maxBodyBytes) {
    // The exchange owns the socket from here on, so deleting the exchange also deletes the
    // connection.
    socket->setParent(this);
    m_deadlineTimer.setSingleShot(true);
    connect(&m_deadlineTimer, &QTimer::timeout, this, &LoopbackExchange::wake);
    connect(socket, &QIODevice::readyRead, this, &LoopbackExchange::wake);
    connect(socket, &QAbstractSocket::disconnected, this, [this] {
        m_broken = true;
        wake();
    });
    connect(socket, &QAbstractSocket::errorOccurred, this, [this] {
        m_broken = true;
        wake();
    });
}

LoopbackExchange::~LoopbackExchange() = default;

void LoopbackExchange::wake() {
    // The pointer is cleared before firing, so a OneShot is fired at most once and a wake with
    // nobody waiting does nothing.
    if (OneShot* waiting = std::exchange(m_waiting, nullptr)) {
        waiting->fire();
    }
}

void LoopbackExchange::drop() {
    // Set before the waiter is woken, so it finds the connection broken and ends, and a handler's
    // later respond() does nothing.
    m_broken = true;
    if (m_socket) {
        // An answer already handed over still goes out; a request still being read gets none.
        if (m_responded) {
            m_socket->flush();
        }
        m_socket->abort();
    }
    wake();
}

QCoro::Task<bool> LoopbackExchange::waitForBytes(QDeadlineTimer deadline) {
    if (m_broken || deadline.hasExpired()) {
        co_return false;
    }
    // The OneShot lives in this coroutine's frame and m_waiting only points to it. There is one
    // such pointer, so an exchange can have only one wait at a time.
    OneShot woken;
    m_waiting = &woken;
    m_deadlineTimer.start(std::chrono::milliseconds(std::max<qint64>(0, deadline.remainingTime())));
    co_await woken;
    m_deadlineTimer.stop();
    // Bytes, a lost connection and the timer all wake the same OneShot, so the cause has to be
    // worked out again here.
    co_return !m_broken && !deadline.hasExpired();
}

QCoro::Task<LoopbackExchange::BodyRead> LoopbackExchange::readBody(std::chrono::milliseconds limit) {
    if (!m_head.contentLength || *m_head.contentLength > m_maxBodyBytes) {
        co_return BodyRead::broken;
    }
    const qint64 length = *m_head.contentLength;
    const QDeadlineTimer deadline(limit);
    while (true) {
        // Looked at before m_broken, so a body that arrived whole still counts when the client has
        // closed the connection since. A declared length of 0 completes at once, without a wait.
        if (m_socket && m_socket->bytesAvailable() >= length) {
            m_body = m_socket->read(length);
            co_return BodyRead::complete;
        }
        if (m_broken || !m_socket) {
            co_return BodyRead::broken;
        }
        if (deadline.hasExpired()) {
            co_return BodyRead::timedOut;
        }
        co_await waitForBytes(deadline);
    }
}

void LoopbackExchange::respond(const HttpResponse& response) {
    if (m_responded || m_broken || !m_socket) {
        return;
    }
    m_responded = true;
    m_socket->write(response.serialize());
    // Qt closes the connection only after the pending bytes are written, so the answer is not cut
    // off.
    m_socket->disconnectFromHost();
}

LoopbackHttpServer::LoopbackHttpServer(LoopbackHandler handler, LoopbackLimits limits)
    : m_handler(std::move(handler))
    , m_limits(limits)
    , m_server(new QTcpServer(this)) {
    connect(m_server, &QTcpServer::newConnection, this, &LoopbackHttpServer::acceptPending);
}

LoopbackHttpServer::~LoopbackHttpServer() {
    close();
}

bool LoopbackHttpServer::listen() {
    return m_server->listen(QHostAddress(QHostAddress::LocalHost), 0);
}

quint16 LoopbackHttpServer::port() const {
    return m_server->serverPort();
}

QString LoopbackHttpServer::errorString() const {
    return m_server->errorString();
}

void LoopbackHttpServer::close() {
    m_server->close();
    // Dropping a connection lets its handler finish at once, and that removes it from the list.
    const std::vector<LoopbackExchange*> open = m_exchanges;
    for (LoopbackExchange* exchange : open) {
        exchange->drop();
    }
}

void LoopbackHttpServer::acceptPending() {
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        // This comes before the new exchange is added: with a limit of 16, the connection that
        // finds 16 open is aborted without an answer.
        if (openConnections() >= m_limits.maxConnections) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        if (!isOwnUsersConnection(*socket)) {
            qDebug().noquote() << "[Loopback] Dropped a connection from another user's process";
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // Qt stops reading from the system once this much waits, so a client cannot grow our memory.
        socket->setReadBufferSize(m_limits.head.maxHeadBytes + m_limits.maxBodyBytes);
        auto* exchange = new LoopbackExchange(socket, m_limits.maxBodyBytes);
        exchange->setParent(this);
        m_exchanges.push_back(exchange);
        // Needed for exchanges that forget() leaves to delete themselves after their answer; for
        // those it has already removed, this erases nothing.
        connect(exchange, &QObject::destroyed, this, [this, exchange] { std::erase(m_exchanges, exchange); });
        serve(exchange);
    }
}

QCoro::Task<> LoopbackHttpServer::serve(LoopbackExchange* exchange) {
    const LoopbackHandler handler = m_handler;
    const LoopbackLimits limits = m_limits;
    // One deadline covers the whole head, so a client that sends it a byte at a time does not gain
    // time with each byte.
    const QDeadlineTimer deadline(limits.headTimeout);
    while (true) {
        QTcpSocket* socket = exchange->m_socket;
        if (socket != nullptr && socket->isOpen()) {
            // Peeking leaves the bytes in the socket until the head is complete. Then exactly
            // headEnd bytes are read, and what follows them stays there for readBody().
            const QByteArray buffered = socket->peek(limits.head.maxHeadBytes);
            const qsizetype headEnd = findHeadEnd(buffered);
            if (headEnd > 0) {
                const auto head = parseRequestHead(socket->read(headEnd), limits.head);
                if (!head) {
                    exchange->respond(plainStatus(400));
                    break;
                }
                exchange->m_head = *head;
                try {
                    co_await handler(*exchange);
                } catch (...) {
                    // Has no effect if the handler had answered before it threw, as only the first
                    // answer is sent.
                    exchange->respond(plainStatus(500));
                }
                break;
            }
            // No end was found in a full window, so the head cannot fit. A head of exactly
            // maxHeadBytes has its end inside the window and is handled above.
            if (buffered.size() >= limits.head.maxHeadBytes) {
                exchange->respond(plainStatus(431));
                break;
            }
        }
        // Checked after the buffered bytes, so a request that is already complete reaches the
        // handler even if its client has gone.
        if (exchange->isBroken() || socket == nullptr) {
            break;
        }
        if (deadline.hasExpired()) {
            exchange->respond(plainStatus(408));
            break;
        }
        co_await exchange->waitForBytes(deadline);
    }
    forget(exchange);
}

void LoopbackHttpServer::forget(LoopbackExchange* exchange) {
    QTcpSocket* socket = exchange->m_socket;
    // An answered exchange whose socket is still open stays in m_exchanges, so close() can reach
    // it. One that was left unanswered is aborted below, which is how a handler that returns
    // without responding ends its connection.
    if (socket != nullptr && exchange->hasResponded() &&
        socket->state() != QAbstractSocket::UnconnectedState) {
        // Keep the connection until its answer is written; a forced close still drops it.
        connect(socket, &QAbstractSocket::disconnected, exchange, &QObject::deleteLater);
        return;
    }
    if (socket != nullptr && socket->state() != QAbstractSocket::UnconnectedState) {
        socket->abort();
    }
    std::erase(m_exchanges, exchange);
    exchange->deleteLater();
}

} // namespace vesko
