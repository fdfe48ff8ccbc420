#pragma once

#include <QByteArray>
#include <QMap>
#include <QObject>
#include <QUrl>
#include <QUrlQuery>
#include <chrono>
#include <functional>
#include <utility>
#include <vector>

class QTcpServer;
class QTcpSocket;

namespace vesko::testing {

struct HttpRequest {
    QByteArray method;
    QByteArray target;                    // path and query, as sent
    QMap<QByteArray, QByteArray> headers; // names in lower case
    QByteArray body;

    QByteArray path() const; // the target up to "?"
    QUrlQuery query() const; // the target after "?"
    // The body as a form, "+" read as a space the way every form reader does.
    QUrlQuery form() const;
};

struct HttpAnswer {
    int status = 200;
    QByteArray body;
    std::chrono::milliseconds delay{0}; // before the answer is written
    bool hold = false;                  // never answer; the connection stays open
    // Sent before the body; a Content-Type here replaces the default JSON one.
    std::vector<std::pair<QByteArray, QByteArray>> headers = {};
    // When set, the head goes out at once and then the body one byte per interval.
    std::chrono::milliseconds trickle{0};
    // The head without a length, then 64 KiB of body every few milliseconds for as long as it is read.
    bool endless = false;
};

// A loopback HTTP/1.1 server for tests of the app's HTTP clients: it records every request and answers
// each with what `answer` returns (404 by default), one request per connection.
class FakeHttpServer : public QObject {
    Q_OBJECT

public:
    FakeHttpServer();
    ~FakeHttpServer() override;

    // An address on this server ("http://127.0.0.1:port" followed by `path`).
    QUrl url(const QString& path) const;

    std::function<HttpAnswer(const HttpRequest&)> answer;
    const std::vector<HttpRequest>& requests() const { return m_requests; }

    // Runs the event loop until `count` requests have arrived or the time is up.
    bool waitForRequests(std::size_t count, int timeoutMs = 5000);

signals:
    void requestReceived();

private:
    void accept();
    void read(QTcpSocket* socket);
    void respond(QTcpSocket* socket, const HttpAnswer& answer);
    void trickle(QTcpSocket* socket, QByteArray rest, std::chrono::milliseconds interval);
    void pour(QTcpSocket* socket);

    QTcpServer* m_server;
    std::vector<HttpRequest> m_requests;
};

} // namespace vesko::testing
