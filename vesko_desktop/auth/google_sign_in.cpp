/*
 * Signs in with Google through the user's browser, using the OAuth authorization code flow with
 * PKCE. signInWithGoogle starts a local HTTP server, opens the browser and waits on a slot that
 * the server's handler fills from the redirect. It then trades the code for a Google ID token, and
 * that token for a session at the Identity Toolkit, which completeSignIn stores. The server must
 * listen before the browser starts, because the redirect address contains its port.
 */
#include "google_sign_in.h"

#include "vesko_core/json_fields.h"
#include "vesko_core/type_error.h"
#include "vesko_desktop/auth/auth_service.h"
#include "vesko_desktop/auth/http_post.h"
#include "vesko_desktop/auth/loopback_http.h"
#include "vesko_desktop/auth/result_slot.h"
#include "vesko_desktop/platform/command_runner.h"

#include <QCryptographicHash>
#include <QPointer>
#include <QRandomGenerator>
#include <QResource>
#include <QUrlQuery>
#include <array>
#include <memory>

namespace vesko {

namespace {

// PKCE uses the URL alphabet of Base64 without "=" padding, for the verifier and the challenge
// alike.
constexpr auto base64Url = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;

struct GoogleRedirect {
    std::optional<QString> code;
    std::optional<QString> error;
};

QByteArray identitySignInBody(const QString& googleIdToken) {
    Json body = Json::object();
    // This value is a form inside a JSON string, so the token is percent-encoded to keep a
    // character such as "&" or "+" from changing the form's fields.
    body["postBody"] =
        (QByteArrayLiteral("id_token=") + QUrl::toPercentEncoding(googleIdToken) + "&providerId=google.com")
            .toStdString();
    body["requestUri"] = "http://localhost";
    body["returnSecureToken"] = true;
    return QByteArray::fromStdString(body.dump());
}

// Built outside the coroutine: GCC 12 mishandles string literals in braced lists inside one.
QUrl authorizationRequest(QUrl url, const QString& clientId, const QString& redirectUri,
                          const QString& challenge, const QString& nonce) {
    // Only the challenge goes out here; the verifier is held back until codeExchangeBody, where
    // the token service hashes it and compares the two.
    url.setQuery(QString::fromLatin1(formBody({
                     {QStringLiteral("client_id"), clientId},
                     {QStringLiteral("redirect_uri"), redirectUri},
                     {QStringLiteral("response_type"), QStringLiteral("code")},
                     {QStringLiteral("scope"), QStringLiteral("openid email profile")},
                     {QStringLiteral("code_challenge"), challenge},
                     {QStringLiteral("code_challenge_method"), QStringLiteral("S256")},
                     {QStringLiteral("nonce"), nonce},
                 })),
                 QUrl::StrictMode);
    return url;
}

// The redirect address must be the same as in the authorization request, or the token service
// refuses the code.
QByteArray codeExchangeBody(const IdentityEndpoints& endpoints, const QString& code, const QString& verifier,
                            const QString& redirectUri) {
    return formBody({
        {QStringLiteral("client_id"), endpoints.googleClientId},
        {QStringLiteral("client_secret"), endpoints.googleClientSecret},
        {QStringLiteral("code"), code},
        {QStringLiteral("code_verifier"), verifier},
        {QStringLiteral("grant_type"), QStringLiteral("authorization_code")},
        {QStringLiteral("redirect_uri"), redirectUri},
    });
}

HttpResponse htmlResponse(int status, QByteArray page) {
    return HttpResponse{status,
                        {{"Content-Type", "text/html; charset=utf-8"}, {"Cache-Control", "no-store"}},
                        std::move(page)};
}

// Only a request to the callback path is the redirect; anything else a browser or a local program sends
// (an icon request, a stray probe) is answered 404 and the wait goes on.
LoopbackHandler redirectHandler(std::shared_ptr<ResultSlot<GoogleRedirect>> slot) {
    // The handler shares ownership of the slot, so the slot lives as long as either the handler or
    // the sign-in still holds it.
    return [slot](LoopbackExchange& exchange) -> QCoro::Task<> {
        if (exchange.head().path != "/auth_callback") {
            exchange.respond(
                HttpResponse{404, {{"Content-Type", "text/plain; charset=utf-8"}}, "Not Found\n"});
            co_return;
        }
        const QUrlQuery query(QString::fromUtf8(exchange.head().query));
        // Either field may be set, or neither. A code decides for success even beside an error; a
        // redirect with neither gets the cancel page.
        GoogleRedirect redirect;
        if (query.hasQueryItem(QStringLiteral("code"))) {
            redirect.code = query.queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded);
        }
        if (query.hasQueryItem(QStringLiteral("error"))) {
            redirect.error = query.queryItemValue(QStringLiteral("error"), QUrl::FullyDecoded);
        }
        // The page is handed over before the slot is completed, because the waiting sign-in closes
        // the server once it resumes.
        exchange.respond(htmlResponse(200, redirect.code ? googleSuccessPage() : googleCancelPage()));
        slot->complete(std::move(redirect));
    };
}

} // namespace

// Eight 32-bit words from the system's generator make 32 bytes, which encode to 43 characters, the
// shortest verifier that PKCE allows.
QString generateCodeVerifier() {
    std::array<quint32, 8> words{};
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    const QByteArray bytes(reinterpret_cast<const char*>(words.data()), sizeof(words));
    return QString::fromLatin1(bytes.toBase64(base64Url));
}

QString generateCodeChallenge(const QString& verifier) {
    // The hash covers the verifier's text, not the 32 bytes behind it, since the text is what the
    // token service receives and hashes.
    const QByteArray digest = QCryptographicHash::hash(verifier.toLatin1(), QCryptographicHash::Sha256);
    return QString::fromLatin1(digest.toBase64(base64Url));
}

QByteArray googleSuccessPage() {
    // Loaded from the resources on the first call and kept for later ones.
    static const QByteArray page =
        QResource(QStringLiteral(":/assets/sign_in/google_signed_in.html")).uncompressedData();
    return page;
}

QByteArray googleCancelPage() {
    static const QByteArray page =
        QResource(QStringLiteral(":/assets/sign_in/google_canceled.html")).uncompressedData();
    return page;
}

QCoro::Task<bool> DesktopAuthService::signInWithGoogle() {
    QPointer<DesktopAuthService> self(this);
    startSignIn();
    const QString failed = QStringLiteral("Google sign in failed: ");
    const QString unable = failed + QStringLiteral("Unable to complete sign in.");
    // Copied so that the code exchange after the browser wait uses the same client ID and secret
    // as the request that opened the browser.
    const IdentityEndpoints endpoints = m_options.endpoints;
    const auto authorizationUrl = endpointUrl(endpoints.googleAuthUrl, QStringLiteral("/o/oauth2/v2/auth"));
    const auto tokenUrl = endpointUrl(endpoints.googleTokenUrl, QStringLiteral("/token"));
    const auto identityUrl = identityToolkitUrl(QStringLiteral("/v1/accounts:signInWithIdp"));
    // Checked before the server and the browser start, so a build without these settings fails
    // without opening a page.
    if (!authorizationUrl || !tokenUrl || !identityUrl || endpoints.googleClientId.isEmpty() ||
        endpoints.googleClientSecret.isEmpty()) {
        failSignIn(notConfiguredMessage());
        co_return false;
    }

    auto slot = std::make_shared<ResultSlot<GoogleRedirect>>();
    LoopbackHttpServer server(redirectHandler(slot));
    if (!server.listen()) {
        failSignIn(unable);
        co_return false;
    }
    // With port 50123 the address ends in ":50123/auth_callback". The path must stay equal to the
    // one that redirectHandler compares.
    const QString redirectUri = QStringLiteral("http://127.0.0.1:%1/auth_callback").arg(server.port());
    // Made anew for each attempt and kept across the wait, since the code can only be exchanged
    // with the verifier behind its challenge.
    const QString verifier = generateCodeVerifier();
    const QString challenge = generateCodeChallenge(verifier);
    const QString nonce = QString::number(m_options.clock->now().toMSecsSinceEpoch());

    const QUrl authorization =
        authorizationRequest(*authorizationUrl, endpoints.googleClientId, redirectUri, challenge, nonce);
    const QStringList browserArguments{authorization.toString(QUrl::FullyEncoded)};
    try {
        // Started detached: its exit status is not looked at, and an opener on Linux may not return until
        // the browser it started quits, which must not hold up the wait for the redirect.
        m_runner.startDetached(browserCommand(m_options.macOS), browserArguments);
    } catch (const CommandError&) {
        failSignIn(unable);
        co_return false;
    }
    const std::optional<GoogleRedirect> redirect =
        co_await slot->wait(m_options.limits.browserWait, *m_options.clock);
    // The server is local to this coroutine, so it can be closed before the check on self,
    // whatever the outcome of the wait.
    server.close();
    if (!self) {
        co_return false;
    }
    if (!redirect) {
        failSignIn(failed + QStringLiteral("Timed out."));
        co_return false;
    }
    // A redirect without a code shows the error text it came with, such as "access_denied", or the
    // canceled message if it had none.
    if (!redirect->code) {
        failSignIn(redirect->error.value_or(QStringLiteral("Sign in was canceled.")));
        co_return false;
    }

    const QByteArray exchangeBody = codeExchangeBody(endpoints, *redirect->code, verifier, redirectUri);
    const HttpReply exchange = co_await httpPost(m_network, *tokenUrl, "application/x-www-form-urlencoded",
                                                 exchangeBody, m_options.limits.signInReply);
    if (!self) {
        co_return false;
    }
    // Told apart from other failures first, because a timeout has its own message and the check
    // below would give the general one.
    if (exchange.timedOut()) {
        failSignIn(failed + QStringLiteral("Timed out."));
        co_return false;
    }
    const auto tokens = exchange.status ? jsonObject(exchange.body) : std::nullopt;
    if (!tokens) {
        failSignIn(unable);
        co_return false;
    }
    if (*exchange.status != 200) {
        // The description comes first because it is written for people: with error "invalid_grant"
        // and a description, only the description is shown.
        const std::string* description = lenientText(*tokens, "error_description");
        const std::string* error = lenientText(*tokens, "error");
        failSignIn(description != nullptr ? QString::fromStdString(*description)
                   : error != nullptr     ? QString::fromStdString(*error)
                                          : QStringLiteral("Failed to exchange authorization code."));
        co_return false;
    }
    const std::string* googleIdToken = lenientText(*tokens, "id_token");
    // An empty token counts as missing, so the second request is not sent without one.
    if (googleIdToken == nullptr || googleIdToken->empty()) {
        failSignIn(QStringLiteral("Google did not return an ID token."));
        co_return false;
    }

    // Google's token only proves who the user is; the uid and the tokens that are stored come from
    // this reply. The time limit starts anew here, so with the default of 30 seconds the two
    // requests together may take up to 60.
    const HttpReply identity = co_await httpPost(m_network, *identityUrl, "application/json",
                                                 identitySignInBody(QString::fromStdString(*googleIdToken)),
                                                 m_options.limits.signInReply);
    if (!self) {
        co_return false;
    }
    if (identity.timedOut()) {
        failSignIn(failed + QStringLiteral("Timed out."));
        co_return false;
    }
    const auto session = identity.status ? jsonObject(identity.body) : std::nullopt;
    if (!session) {
        failSignIn(unable);
        co_return false;
    }
    if (*identity.status != 200) {
        failSignIn(mapFirebaseError(identityErrorCode(*session)));
        co_return false;
    }
    DesktopAuthUser user;
    try {
        // There is no typed address to fall back on here, so a reply without an e-mail leaves the
        // user's e-mail empty.
        user = userFromSignInReply(*session, QString());
    } catch (const TypeError&) {
        failSignIn(unable);
        co_return false;
    }
    co_await completeSignIn(std::move(user));
    co_return true;
}

} // namespace vesko
