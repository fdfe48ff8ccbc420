#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QDeadlineTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <chrono>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>
#include <utility>
#include <vector>

class QHostAddress;
class QTcpServer;
class QTcpSocket;

namespace vesko {

class OneShot;

// A small HTTP/1.1 server on the loopback interface for the browser redirects and callbacks of the sign-in
// flows. It reads the request head itself, within fixed limits, and hands the request over before the
// body is read, so a handler can refuse a request on its headers and time a slow body. One request per
// connection; every answer closes the connection. Where the system tells who owns the other end (on
// Linux, its socket table), only the user's own processes are served: any other connection is dropped.

struct HttpHeadLimits {
    qsizetype maxHeadBytes = 8192;
    int maxHeaders = 64;
};

struct HttpRequestHead {
    QByteArray method;
    QByteArray target;                                      // as sent: path and query
    QByteArray path;                                        // the target up to "?"
    QByteArray query;                                       // the target after "?", still percent-encoded
    std::vector<std::pair<QByteArray, QByteArray>> headers; // names in lower case, values trimmed
    std::optional<qint64> contentLength;

    // The value of the first header of that (lower-case) name, or null.
    const QByteArray* header(QByteArrayView name) const;
};

// Where the head ends in `buffer`: the index just after its empty line, or -1 while it is incomplete.
qsizetype findHeadEnd(QByteArrayView buffer);

// Parses a request head (the request line and header lines, each ending with CRLF; the closing empty line
// may be included). Returns none for anything malformed or beyond the limits: a bad request line, a
// target that is not a path, a version other than HTTP/1.0 or 1.1, a header line without a name, folded
// lines, a Content-Length that is not one decimal number, or a Content-Length beside Transfer-Encoding.
std::optional<HttpRequestHead> parseRequestHead(QByteArrayView head, const HttpHeadLimits& limits = {});

// One end of a TCP connection.
struct TcpEnd {
    const QHostAddress& address;
    quint16 port;
};

// The uid that owns the socket whose local end is `local` and whose remote end is `remote`, as the rows
// of a kernel socket table list it (the text of /proc/net/tcp or /proc/net/tcp6; an IPv4 address also
// matches its IPv4-mapped IPv6 form). None when no well-formed row matches.
std::optional<unsigned> socketOwnerInTable(QByteArrayView table, TcpEnd local, TcpEnd remote);

struct HttpResponse {
    int status = 200;
    std::vector<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;

    // The bytes on the wire, with Content-Length and "Connection: close" added.
    QByteArray serialize() const;
};

// One request on one connection, as a handler sees it.
class LoopbackExchange : public QObject {
    Q_OBJECT
public:
    enum class BodyRead { complete, timedOut, broken };

    LoopbackExchange(QTcpSocket* socket, qsizetype maxBodyBytes);
    ~LoopbackExchange() override;

    const HttpRequestHead& head() const { return m_head; }

    // Reads the declared Content-Length bytes, waiting at most `limit` in all. A body larger than the
    // server's limit, or a request without a declared length, reads as broken.
    QCoro::Task<BodyRead> readBody(std::chrono::milliseconds limit);
    const QByteArray& body() const { return m_body; }

    // Sends the answer and closes the connection once it is written. Only the first answer counts.
    void respond(const HttpResponse& response);
    bool hasResponded() const { return m_responded; }

    // The client went away or the server dropped the connection.
    bool isBroken() const { return m_broken; }

private:
    friend class LoopbackHttpServer;

    // Waits for more bytes; false when the connection broke or the deadline passed first.
    QCoro::Task<bool> waitForBytes(QDeadlineTimer deadline);
    void wake();
    void drop();

    QPointer<QTcpSocket> m_socket;
    qsizetype m_maxBodyBytes;
    HttpRequestHead m_head;
    QByteArray m_body;
    QTimer m_deadlineTimer;
    OneShot* m_waiting = nullptr;
    bool m_broken = false;
    bool m_responded = false;
};

// Handlers may await only the exchange's own operations, so that dropping a connection lets them finish.
using LoopbackHandler = std::function<QCoro::Task<>(LoopbackExchange&)>;

struct LoopbackLimits {
    HttpHeadLimits head;
    qsizetype maxBodyBytes = 65536;
    int maxConnections = 16;
    std::chrono::milliseconds headTimeout{10000};
};

class LoopbackHttpServer : public QObject {
    Q_OBJECT
public:
    explicit LoopbackHttpServer(LoopbackHandler handler, LoopbackLimits limits = {});
    // Closes, dropping any open connection.
    ~LoopbackHttpServer() override;

    // Binds 127.0.0.1 on a port the system chooses. False when that fails.
    bool listen();
    quint16 port() const;
    QString errorString() const;

    // Stops listening and drops every open connection at once, without answering it.
    void close();

    int openConnections() const { return static_cast<int>(m_exchanges.size()); }

private:
    void acceptPending();
    QCoro::Task<> serve(LoopbackExchange* exchange);
    void forget(LoopbackExchange* exchange);

    LoopbackHandler m_handler;
    LoopbackLimits m_limits;
    QTcpServer* m_server;
    std::vector<LoopbackExchange*> m_exchanges;
};

} // namespace vesko
