#pragma once

#include "vesko_core/json.h"
#include "vesko_desktop/auth/loopback_http.h"

#include <QNetworkAccessManager>
#include <QString>
#include <QUrl>
#include <QUrlQuery>
#include <functional>
#include <optional>
#include <vector>

namespace vesko::testing {

// A scripted HTTP service on loopback that records every request and answers it with `answer`
// (404 while none is set).
class FakeHttpService {
public:
    struct Request {
        QByteArray method;
        QByteArray path;
        QUrlQuery query;
        HttpRequestHead head;
        QByteArray body;

        // The body as a form, "+" read as a space the way every form reader does.
        QUrlQuery form() const;
        Json json() const;
    };

    std::function<HttpResponse(const Request&)> answer;
    std::vector<Request> requests;

    FakeHttpService();
    quint16 port() const { return m_server.port(); }
    // "http://127.0.0.1:PORT"
    QString baseUrl() const;

private:
    LoopbackHttpServer m_server;
};

HttpResponse jsonResponse(int status, const Json& body);

// Google's authorization and token endpoints as the desktop flow meets them. The authorization page
// answers at once with a redirect to the app (a code, or `denyWith` as the error); the token endpoint
// checks the exchange as Google does: the client's id and secret, a code it issued, the same redirect
// URI, and a verifier whose S256 challenge is the one the authorization saw.
class FakeGoogleOAuth {
public:
    FakeGoogleOAuth(QString clientId, QString clientSecret);

    QString baseUrl() const { return m_service.baseUrl(); }

    std::optional<QString> denyWith;
    // The ID token handed out; the identity emulator takes this unsigned JSON form for google.com.
    QString idToken = QStringLiteral(R"({"sub":"google-sub-1","email":"ann@example.com"})");
    // Why the last exchange was refused; empty when it was accepted.
    QString refusal;
    int acceptedExchanges = 0;
    QUrlQuery lastAuthorization;

private:
    HttpResponse authorize(const FakeHttpService::Request& request);
    HttpResponse exchange(const FakeHttpService::Request& request);

    struct Grant {
        QString redirectUri;
        QString challenge;
    };
    QString m_clientId;
    QString m_clientSecret;
    std::map<QString, Grant> m_grants;
    FakeHttpService m_service;
};

// A browser for the sign-in flows: opens an address and follows every redirect, like a person's browser
// after they agreed at the provider.
class FakeBrowser {
public:
    void open(const QUrl& url);
    // The status of the last page the browser ended on, once it arrived.
    std::optional<int> lastStatus;
    QByteArray lastPage;
    int pagesOpened = 0;

private:
    QNetworkAccessManager m_network;
};

// Sends raw bytes to 127.0.0.1:PORT and waits for the whole answer, the connection's end or the limit.
struct RawHttpReply {
    std::optional<int> status; // none when the server closed or the limit passed without an answer
    QByteArray bytes;
    bool closed = false;
};
RawHttpReply sendRaw(quint16 port, const QByteArray& request, int limitMs = 3000);

// Runs the event loop until `done` or the limit; returns done().
bool processEventsUntil(const std::function<bool()>& done, int limitMs = 3000);

} // namespace vesko::testing
