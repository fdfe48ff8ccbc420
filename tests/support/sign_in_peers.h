#pragma once

#include "tests/support/fake_http_server.h"
#include "vesko_core/json.h"

#include <QNetworkAccessManager>
#include <QString>
#include <QUrl>
#include <QUrlQuery>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace vesko::testing {

// "http://127.0.0.1:PORT" of the fake HTTP server, for settings that take a base address.
QString baseUrl(const FakeHttpServer& server);

// The request's body as JSON; a discarded value when it is not JSON.
Json jsonBody(const HttpRequest& request);

// A JSON answer of the fake HTTP server.
HttpAnswer jsonAnswer(int status, const Json& body);

// Google's authorization and token endpoints as the desktop flow meets them. The authorization page
// answers at once with a redirect to the app (a code, or `denyWith` as the error); the token endpoint
// checks the exchange as Google does: the client's id and secret, a code it issued, the same redirect
// URI, and a verifier whose S256 challenge is the one the authorization saw.
class FakeGoogleOAuth {
public:
    FakeGoogleOAuth(QString clientId, QString clientSecret);

    // "http://127.0.0.1:PORT"
    QString baseUrl() const { return testing::baseUrl(m_server); }

    std::optional<QString> denyWith;
    // The ID token handed out; the identity emulator takes this unsigned JSON form for google.com.
    QString idToken = QStringLiteral(R"({"sub":"google-sub-1","email":"ann@example.com"})");
    // Why the last exchange was refused; empty when it was accepted.
    QString refusal;
    int acceptedExchanges = 0;
    QUrlQuery lastAuthorization;
    // The code last issued and the verifier last presented, for tests that look for them elsewhere.
    QString lastCode;
    QString lastVerifier;

private:
    HttpAnswer authorize(const HttpRequest& request);
    HttpAnswer exchange(const HttpRequest& request);

    struct Grant {
        QString redirectUri;
        QString challenge;
    };
    QString m_clientId;
    QString m_clientSecret;
    std::map<QString, Grant> m_grants;
    FakeHttpServer m_server;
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
