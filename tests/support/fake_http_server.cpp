/*
 * Parses requests from real sockets on the loopback interface and turns the test's `HttpAnswer`
 * into raw HTTP/1.1 bytes. An accepted socket goes from `accept` to `read`, which gathers bytes
 * until a request is whole, records it and asks `answer`. `respond` then sends the reply in one
 * go, byte by byte through `trickle`, or without end through `pour`. All of this is driven by the
 * event loop, so a test has to keep that loop turning, as `waitForRequests` does.
 */
#include "fake_http_server.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace vesko::testing {

namespace {

// Names the dynamic property that keeps the bytes of an unfinished request on its own socket, so
// parallel connections do not mix.
const char* const kBufferProperty = "pendingBytes";

QByteArray reasonPhrase(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 302:
        return "Found";
    case 400:
        return "Bad Request";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    default:
        return "Status";
    }
}

} // namespace

QByteArray HttpRequest::path() const {
    const qsizetype question = target.indexOf('?');
    return question < 0 ? target : target.left(question);
}

QUrlQuery HttpRequest::query() const {
    const qsizetype question = target.indexOf('?');
    return question < 0 ? QUrlQuery() : QUrlQuery(QString::fromUtf8(target.mid(question + 1)));
}

QUrlQuery HttpRequest::form() const {
    // The plus signs become spaces before any percent-decoding, so an encoded plus survives:
    // `a+b%2Bc` turns into `a b%2Bc`, which a fully decoded read gives as `a b+c`.
    return QUrlQuery(QString::fromUtf8(body).replace(QLatin1Char('+'), QLatin1Char(' ')));
}

FakeHttpServer::FakeHttpServer()
    : m_server(new QTcpServer(this)) {
    answer = [](const HttpRequest&) { return HttpAnswer{404, {}}; };
    connect(m_server, &QTcpServer::newConnection, this, &FakeHttpServer::accept);
    // Port 0 lets the system pick a free port, so tests running side by side do not collide; `url`
    // reads the number back.
    if (!m_server->listen(QHostAddress::LocalHost, 0)) {
        qFatal("the fake HTTP server cannot listen on the loopback interface");
    }
}

FakeHttpServer::~FakeHttpServer() = default;

QUrl FakeHttpServer::url(const QString& path) const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server->serverPort()).arg(path));
}

bool FakeHttpServer::waitForRequests(std::size_t count, int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    while (m_requests.size() < count && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    }
    return m_requests.size() >= count;
}

void FakeHttpServer::accept() {
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void FakeHttpServer::read(QTcpSocket* socket) {
    QByteArray pending = socket->property(kBufferProperty).toByteArray() + socket->readAll();
    socket->setProperty(kBufferProperty, pending);
    const qsizetype headEnd = pending.indexOf("\r\n\r\n");
    if (headEnd < 0) {
        return;
    }
    HttpRequest request;
    const QList<QByteArray> lines = pending.left(headEnd).split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    request.method = requestLine.value(0);
    request.target = requestLine.value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon > 0) {
            request.headers.insert(lines[i].left(colon).trimmed().toLower(),
                                   lines[i].mid(colon + 1).trimmed());
        }
    }
    const qsizetype length = request.headers.value("content-length", "0").toLongLong();
    const QByteArray rest = pending.mid(headEnd + 4);
    // A body may arrive in pieces: with `Content-Length: 5` and only `ab` so far, 2 < 5 returns,
    // and the next `readyRead` parses the kept bytes again from the start.
    if (rest.size() < length) {
        return;
    }
    request.body = rest.left(length);
    socket->setProperty(kBufferProperty, QByteArray());
    // Later bytes on this socket no longer reach `read`, so one connection records and answers a
    // single request.
    disconnect(socket, &QTcpSocket::readyRead, this, nullptr);

    // Recorded before `answer` runs, so the callback already finds this request in `requests()`.
    m_requests.push_back(request);
    const HttpAnswer reply = answer(request);
    emit requestReceived();
    if (reply.hold) {
        return;
    }
    if (reply.delay.count() > 0) {
        // The socket is the timer's context, so a client that leaves during the delay takes the
        // pending answer with it.
        QTimer::singleShot(reply.delay, socket, [this, socket, reply] { respond(socket, reply); });
    } else {
        respond(socket, reply);
    }
}

void FakeHttpServer::respond(QTcpSocket* socket, const HttpAnswer& reply) {
    QByteArray response =
        "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonPhrase(reply.status) + "\r\n";
    bool namesType = false;
    for (const auto& [name, value] : reply.headers) {
        namesType = namesType || name.toLower() == "content-type";
        response += name + ": " + value + "\r\n";
    }
    if (!namesType) {
        response += "Content-Type: application/json\r\n";
    }
    if (reply.endless) {
        // Without a length the client has to read until the connection closes, which this side
        // does not do by itself.
        socket->write(response + "Connection: close\r\n\r\n");
        pour(socket);
        return;
    }
    response += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\nConnection: close\r\n\r\n";
    if (reply.trickle.count() > 0) {
        socket->write(response);
        trickle(socket, reply.body, reply.trickle);
        return;
    }
    socket->write(response + reply.body);
    socket->disconnectFromHost();
}

// Sends one byte per call and schedules itself with the remainder. For `abc` at 10 ms, `a` goes
// out at once, `b` after 10 ms, `c` after 20 ms, and the empty remainder closes the connection
// after 30 ms.
void FakeHttpServer::trickle(QTcpSocket* socket, QByteArray rest, std::chrono::milliseconds interval) {
    if (rest.isEmpty() || socket->state() != QAbstractSocket::ConnectedState) {
        socket->disconnectFromHost();
        return;
    }
    socket->write(rest.left(1));
    QTimer::singleShot(interval, socket,
                       [this, socket, rest = rest.mid(1), interval] { trickle(socket, rest, interval); });
}

// Runs again every 2 ms until the socket leaves the connected state. While 1 MiB or more is
// waiting to be sent it adds nothing but still reschedules, so the flow resumes once the peer
// reads.
void FakeHttpServer::pour(QTcpSocket* socket) {
    if (socket->state() != QAbstractSocket::ConnectedState) {
        return;
    }
    // Writes only what the peer has taken, so this server's own memory stays flat.
    if (socket->bytesToWrite() < (1 << 20)) {
        socket->write(QByteArray(64 * 1024, 'x'));
    }
    QTimer::singleShot(2, socket, [this, socket] { pour(socket); });
}

} // namespace vesko::testing
