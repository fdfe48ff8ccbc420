/*
 * Plays the other parties of an OAuth sign-in: the authorization server, the browser and a raw
 * HTTP client. `FakeBrowser::open` requests the authorization page, `authorize` stores a grant and
 * redirects to the app with a code, and the app trades that code in at `/token`, where `exchange`
 * checks it against the grant. The last values seen stay in members for the test to inspect. The
 * browser and `sendRaw` work through the event loop, which `processEventsUntil` runs up to a time
 * limit.
 */
#include "sign_in_peers.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QNetworkReply>
#include <QTcpSocket>
#include <stdexcept>

namespace vesko::testing {

QString baseUrl(const FakeHttpServer& server) {
    return server.url(QString()).toString();
}

Json jsonBody(const HttpRequest& request) {
    // The last argument turns exceptions off, so a malformed body gives a discarded value and does
    // not throw inside the server's callback.
    return Json::parse(request.body.begin(), request.body.end(), nullptr, false);
}

HttpAnswer jsonAnswer(int status, const Json& body) {
    return HttpAnswer{status, QByteArray::fromStdString(body.dump())};
}

FakeGoogleOAuth::FakeGoogleOAuth(QString clientId, QString clientSecret)
    : m_clientId(std::move(clientId))
    , m_clientSecret(std::move(clientSecret)) {
    m_server.answer = [this](const HttpRequest& request) {
        if (request.method == "GET" && request.path() == "/o/oauth2/v2/auth") {
            return authorize(request);
        }
        if (request.method == "POST" && request.path() == "/token") {
            return exchange(request);
        }
        return HttpAnswer{404, {}};
    };
}

HttpAnswer FakeGoogleOAuth::authorize(const HttpRequest& request) {
    lastAuthorization = request.query();
    const QString redirectUri =
        lastAuthorization.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded);
    QUrl target(redirectUri);
    QUrlQuery answer;
    if (denyWith) {
        answer.addQueryItem(QStringLiteral("error"), *denyWith);
    } else {
        // The code holds `/`, `+` and `&` on purpose of the encoding: with no grants stored it is
        // `4/code+1&x`, and a client that skips decoding or encoding it sends back a code that
        // matches no grant.
        const QString code = QStringLiteral("4/code+%1&x").arg(m_grants.size() + 1);
        lastCode = code;
        m_grants[code] =
            Grant{redirectUri, lastAuthorization.queryItemValue(QStringLiteral("code_challenge"))};
        // Encoded by hand because a bare `&` would end the parameter and a bare `+` could be read
        // as a space.
        answer.addQueryItem(QStringLiteral("code"), QString::fromLatin1(QUrl::toPercentEncoding(code)));
    }
    target.setQuery(answer);
    // The values are positional: status, body, delay, hold, headers. They have to follow the field
    // order of `HttpAnswer`.
    return HttpAnswer{302, {}, {}, false, {{"Location", target.toEncoded()}}};
}

HttpAnswer FakeGoogleOAuth::exchange(const HttpRequest& request) {
    const QUrlQuery form = request.form();
    auto field = [&form](const char* name) {
        return form.queryItemValue(QString::fromLatin1(name), QUrl::FullyDecoded);
    };
    const auto grant = m_grants.find(field("code"));
    // This is the S256 method of PKCE: the SHA-256 of the verifier in unpadded base64url, 43
    // characters for 32 bytes, has to equal the challenge stored by `authorize`.
    const QByteArray verifierHash =
        QCryptographicHash::hash(field("code_verifier").toLatin1(), QCryptographicHash::Sha256)
            .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    lastVerifier = field("code_verifier");
    refusal.clear();
    // The first failed check sets the refusal. The test for an unknown code must stay ahead of the
    // branches that read `grant->second`, since `grant` is the end iterator in that case.
    if (field("client_id") != m_clientId || field("client_secret") != m_clientSecret) {
        refusal = QStringLiteral("The OAuth client was not found.");
    } else if (grant == m_grants.end()) {
        refusal = QStringLiteral("Malformed auth code.");
    } else if (field("grant_type") != QLatin1String("authorization_code")) {
        refusal = QStringLiteral("Invalid grant_type.");
    } else if (field("redirect_uri") != grant->second.redirectUri) {
        refusal = QStringLiteral("redirect_uri_mismatch");
    } else if (QString::fromLatin1(verifierHash) != grant->second.challenge) {
        refusal = QStringLiteral("Invalid code verifier.");
    }
    if (!refusal.isEmpty()) {
        Json body = {{"error", "invalid_grant"}, {"error_description", refusal.toStdString()}};
        return jsonAnswer(400, body);
    }
    // A code works once: a second exchange finds no grant and is refused as malformed. A refused
    // exchange leaves the grant in place, so the same code can be tried again.
    m_grants.erase(grant);
    ++acceptedExchanges;
    Json body = {{"access_token", "ya29.fake"}, {"id_token", idToken.toStdString()}, {"expires_in", 3599}};
    return jsonAnswer(200, body);
}

void FakeBrowser::open(const QUrl& url) {
    ++pagesOpened;
    QNetworkRequest request(url);
    // Following redirects takes the browser from the authorization page on to the app's redirect
    // address, so `lastStatus` and `lastPage` describe the final page.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply* reply = m_network.get(request);
    QObject::connect(reply, &QNetworkReply::finished, reply, [this, reply] {
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        // Without any HTTP response, as when the connection is refused, there is no status
        // attribute and 0 is stored.
        lastStatus = status.isValid() ? status.toInt() : 0;
        lastPage = reply->readAll();
        reply->deleteLater();
    });
}

bool processEventsUntil(const std::function<bool()>& done, int limitMs) {
    const QDeadlineTimer deadline(limitMs);
    while (!done() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
    }
    // Asked once more after the loop, so a condition met in the last round before the deadline
    // still counts. `done` must therefore bear repeated calls.
    return done();
}

RawHttpReply sendRaw(quint16 port, const QByteArray& request, int limitMs) {
    QTcpSocket socket;
    RawHttpReply reply;
    QObject::connect(&socket, &QAbstractSocket::disconnected, [&reply] { reply.closed = true; });
    QObject::connect(&socket, &QIODevice::readyRead, [&] { reply.bytes += socket.readAll(); });
    socket.connectToHost(QHostAddress(QHostAddress::LocalHost), port);
    QObject::connect(&socket, &QAbstractSocket::connected, [&] { socket.write(request); });
    // Waits for the peer to close, so a peer that keeps the connection open makes the call last
    // the whole of `limitMs`.
    processEventsUntil([&] { return reply.closed; }, limitMs);
    reply.bytes += socket.readAll();
    if (reply.bytes.startsWith("HTTP/1.1 ") && reply.bytes.size() >= 12) {
        // The prefix `HTTP/1.1 ` is 9 bytes long and the code takes the next 3, hence the minimum
        // of 12: `HTTP/1.1 404 Not Found` gives 404.
        reply.status = reply.bytes.mid(9, 3).toInt();
    }
    return reply;
}

} // namespace vesko::testing
