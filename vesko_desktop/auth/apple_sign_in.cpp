/*
 * Signs a user in with Apple through the browser: a loopback HTTP server hands out one generated
 * page, the page posts back a refresh token or an error code, and the token is exchanged at the
 * secure token endpoint for the user. One AppleCallback is shared by the request handler and the
 * browser opener, and both report through its result slot, on which requestAppleRefreshToken
 * waits. It can be built only once the server listens, because the port is part of the host,
 * origin and page it holds. Failures below signInWithApple travel as exceptions, and it turns them
 * into the message shown or into a silent end.
 */
#include "apple_sign_in.h"

#include "vesko_core/json_fields.h"
#include "vesko_core/type_error.h"
#include "vesko_desktop/auth/http_post.h"
#include "vesko_desktop/platform/command_runner.h"

#include <QPointer>
#include <QRandomGenerator>
#include <QResource>
#include <QUrl>
#include <QUrlQuery>
#include <array>

namespace vesko {

namespace {

// Inclusive, and compared with the declared Content-Length before any of the body is read: 16384
// passes, 16385 is refused.
constexpr qint64 maxCallbackBytes = 16384;
constexpr const char* sdkVersionPath = "/firebasejs/13.4.0";
constexpr const char* googleApiOrigin = "https://apis.google.com";

QString origin(const QString& address) {
    const QUrl url(address);
    if (!url.isValid() || url.host().isEmpty()) {
        return {};
    }
    return url.toString(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo |
                        QUrl::StripTrailingSlash);
}

// The configuration holds a bare host, so the scheme is added here. signInWithApple does not get
// this far without an authDomain, since appleExchangeUrl gives none in that case.
QString authDomainOrigin(const Json& config) {
    const std::string* domain = lenientText(config, "authDomain");
    return domain == nullptr ? QString() : QStringLiteral("https://") + QString::fromStdString(*domain);
}

// JSON placed inside a script element: "<" is escaped so the text can never close the element.
QByteArray scriptJson(const Json& value) {
    return QByteArray::fromStdString(value.dump()).replace('<', "\\u003c");
}

// The page's address and body both carry the one-time id, so no-store keeps them out of caches and
// no-referrer keeps the address out of requests the page makes elsewhere.
std::vector<std::pair<QByteArray, QByteArray>> guardedHeaders() {
    return {{"cache-control", "no-store"},
            {"Referrer-Policy", "no-referrer"},
            {"X-Content-Type-Options", "nosniff"}};
}

// The handler sends its replies through here, so refusals carry the guarded headers too. Extra
// headers are added after those and do not replace them.
void answer(LoopbackExchange& exchange, int status, QByteArray body = {},
            std::vector<std::pair<QByteArray, QByteArray>> extra = {}) {
    HttpResponse response{status, guardedHeaders(), std::move(body)};
    for (auto& header : extra) {
        response.headers.push_back(std::move(header));
    }
    exchange.respond(response);
}

// Case and parameters do not matter: "Application/JSON; charset=utf-8" passes. A missing header
// does not.
bool isJsonMediaType(const QByteArray* contentType) {
    if (contentType == nullptr) {
        return false;
    }
    const qsizetype semicolon = contentType->indexOf(';');
    const QByteArray media =
        (semicolon < 0 ? *contentType : contentType->first(semicolon)).trimmed().toLower();
    return media == "application/json";
}

} // namespace

// A result has exactly one of its two fields set, and requestAppleRefreshToken relies on that when
// it reads the token after finding no error. A body with both a token and an error gives none, as
// does an error code that does not start with "auth/".
std::optional<AppleCallback::Result> appleCallbackResult(const QByteArray& body) {
    const auto value = jsonObject(body);
    if (!value) {
        return std::nullopt;
    }
    const Json* token = member(*value, "refreshToken");
    const Json* error = member(*value, "error");
    // JSON null counts as absent, so the page may send both keys and leave one null. A value of
    // the wrong type counts as present and then fails both forms below.
    const bool noToken = token == nullptr || token->is_null();
    const bool noError = error == nullptr || error->is_null();
    if (!noToken && token->is_string() && !token->get_ref<const std::string&>().empty() && noError) {
        return AppleCallback::Result{std::nullopt, QString::fromStdString(token->get<std::string>())};
    }
    if (noToken && !noError && error->is_string() &&
        error->get_ref<const std::string&>().starts_with("auth/")) {
        return AppleCallback::Result{QString::fromStdString(error->get<std::string>()), std::nullopt};
    }
    return std::nullopt;
}

// Eight 32-bit words make 32 bytes, which encode to 44 characters. The base64url alphabet has no
// "/" or "+", so the id fits in one path segment as well as in a quoted attribute.
QString makeOneTimeId() {
    std::array<quint32, 8> words{};
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    const QByteArray bytes(reinterpret_cast<const char*>(words.data()), sizeof(words));
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding));
}

// Serves both platforms, with browserCommand choosing the opener. A CommandError is folded into
// exit code -1, so callers have one exception type to handle for either kind of failure.
QCoro::Task<> openMacBrowser(CommandRunner& runner, bool macOS, QString url) {
    const QStringList arguments{url};
    int exitCode = 0;
    try {
        exitCode = (co_await runner.run(browserCommand(macOS), arguments)).exitCode;
    } catch (const CommandError&) {
        exitCode = -1;
    }
    if (exitCode != 0) {
        throw AppleSignInException(QStringLiteral("auth/browser-unavailable"));
    }
}

// Whatever no directive names falls back to 'none'. 'self' in connect-src is what lets the page
// post to its callback. The nonce must be the one given to signInPage, or the browser refuses the
// page's own script and style.
QByteArray signInPagePolicy(const QString& nonce, const ApplePageSettings& settings) {
    const QString authDomain = authDomainOrigin(settings.webAppConfig);
    const QStringList directives{
        QStringLiteral("default-src 'none'"),
        QStringLiteral("script-src 'nonce-%1' %2 %3")
            .arg(nonce, origin(settings.sdkBaseUrl), QString::fromLatin1(googleApiOrigin)),
        QStringLiteral("style-src 'nonce-%1'").arg(nonce),
        QStringLiteral("connect-src 'self' %1 %2 %3")
            .arg(origin(settings.identityToolkitUrl), origin(settings.secureTokenUrl), authDomain),
        QStringLiteral("frame-src %1").arg(authDomain),
        QStringLiteral("base-uri 'none'"),
        QStringLiteral("frame-ancestors 'none'"),
    };
    return directives.join(QStringLiteral("; ")).toUtf8();
}

QByteArray signInPage(const QString& callbackPath, const QString& nonce, const ApplePageSettings& settings) {
    QString sdkBase = settings.sdkBaseUrl;
    while (sdkBase.endsWith(QLatin1Char('/'))) {
        sdkBase.chop(1);
    }
    sdkBase += QLatin1String(sdkVersionPath);
    const QByteArray nonceAttribute = "nonce=\"" + nonce.toLatin1() + "\"";
    // The page's template, with @NAME@ where the values of this sign-in go.
    static const QByteArray pageTemplate =
        QResource(QStringLiteral(":/assets/sign_in/apple_sign_in.html")).uncompressedData();
    // The template is read once per process. This copy takes the replacements, so the next sign-in
    // starts again from the placeholders.
    QByteArray page = pageTemplate;
    page.replace("@NONCE@", nonceAttribute);
    page.replace("@CALLBACK@", scriptJson(Json(callbackPath.toStdString())));
    page.replace("@CONFIG@", scriptJson(settings.webAppConfig));
    page.replace("@SDK@", scriptJson(Json(sdkBase.toStdString())));
    return page;
}

AppleCallback::AppleCallback(quint16 port, QString oneTimeId, const ApplePageSettings& settings,
                             std::chrono::milliseconds limit)
    : expectedHost("localhost:" + QByteArray::number(port))
    , origin("http://" + expectedHost)
    , pagePath("/apple/" + oneTimeId.toLatin1())
    , callbackPath(pagePath + "/complete")
    , page(signInPage(QString::fromLatin1(callbackPath), oneTimeId, settings))
    , policy(signInPagePolicy(oneTimeId, settings))
    , bodyLimit(limit) {}

// The state is taken by value, so this coroutine keeps it alive while it waits for a body.
QCoro::Task<> handleAppleRequest(std::shared_ptr<AppleCallback> state, LoopbackExchange& exchange) {
    const HttpRequestHead& head = exchange.head();
    const QByteArray* host = head.header("host");
    if (host == nullptr || *host != state->expectedHost) {
        answer(exchange, 403);
        co_return;
    }
    // A repeated GET of the page fails this condition and falls through to the 404 below.
    if (head.method == "GET" && head.path == state->pagePath && !state->pageServed) {
        state->pageServed = true;
        answer(exchange, 200, state->page,
               {{"Content-Type", "text/html; charset=utf-8"}, {"Content-Security-Policy", state->policy}});
        co_return;
    }
    if (head.method != "POST" || head.path != state->callbackPath) {
        answer(exchange, 404);
        co_return;
    }
    const QByteArray* requestOrigin = head.header("origin");
    // Everything here is known from the head, so a refused request costs no body read. A request
    // that declares no length is refused as well.
    const bool acceptable = requestOrigin != nullptr && *requestOrigin == state->origin &&
                            isJsonMediaType(head.header("content-type")) && head.contentLength &&
                            *head.contentLength >= 1 && *head.contentLength <= maxCallbackBytes &&
                            !state->done;
    if (!acceptable) {
        answer(exchange, 403);
        co_return;
    }
    const auto read = co_await exchange.readBody(state->bodyLimit);
    if (read == LoopbackExchange::BodyRead::broken) {
        co_return;
    }
    if (read == LoopbackExchange::BodyRead::timedOut) {
        answer(exchange, 408);
        co_return;
    }
    // Invalid UTF-8 fails the JSON decoding as well.
    const auto result = appleCallbackResult(exchange.body());
    // Checked again because two posts can both pass the first check and then wait for their
    // bodies; the one that finishes second gets 409.
    if (state->done) {
        answer(exchange, 409);
        co_return;
    }
    // done stays false here, so the page may still post a valid body after a 400.
    if (!result) {
        answer(exchange, 400);
        co_return;
    }
    // The reply goes out before the slot is completed, because completing it lets the waiting
    // sign-in go on and close the server, which drops open connections.
    state->done = true;
    answer(exchange, 200);
    state->result.complete(*result);
}

namespace {

// Opens the page and ends the sign-in with "auth/browser-unavailable" if the opener fails. Started without
// being awaited; it holds the state it completes.
QCoro::Task<> watchOpener(std::shared_ptr<AppleCallback> state, CommandRunner& runner, bool macOS,
                          QString url) {
    // A successful open completes nothing, as the result then has to come from the page. The
    // runner is held by reference and must outlive this coroutine, which can go on after the
    // sign-in has ended.
    try {
        co_await openMacBrowser(runner, macOS, std::move(url));
    } catch (const AppleSignInException& error) {
        state->result.complete(AppleCallback::Result{error.code(), std::nullopt});
    }
}

} // namespace

QCoro::Task<QString> requestAppleRefreshToken(AppleSignInSetup setup) {
    const QString oneTimeId = makeOneTimeId();
    // Declared before the server so that it is destroyed after it, since the handler captures it
    // by reference. It is null until the port is known, and is filled before this coroutine first
    // suspends.
    std::shared_ptr<AppleCallback> state;
    LoopbackHttpServer server(
        [&state](LoopbackExchange& exchange) { return handleAppleRequest(state, exchange); });
    if (!server.listen()) {
        throw AppleSignInException(QStringLiteral("auth/network-request-failed"));
    }
    state = std::make_shared<AppleCallback>(server.port(), oneTimeId, setup.page, setup.limits.callbackBody);
    // The server's destructor closes it, dropping open connections, on every way out. The opener runs
    // beside the wait, since on Linux it may not return until the browser it started quits.
    watchOpener(state, setup.runner, setup.macOS, QString::fromLatin1(state->origin + state->pagePath));
    const auto result = co_await state->result.wait(setup.limits.browserWait, setup.clock);
    server.close();
    if (!result) {
        throw AppleSignInTimeout();
    }
    if (result->error) {
        throw AppleSignInException(*result->error);
    }
    co_return *result->refreshToken;
}

namespace {

// Codes without advice of their own, such as the "auth/network-request-failed" of a server that
// could not listen, get the general message.
QString appleFailureMessage(const QString& code) {
    if (code == QLatin1String("auth/popup-blocked")) {
        return QStringLiteral("Allow pop-ups in your browser and try Apple sign-in again.");
    }
    if (code == QLatin1String("auth/account-exists-with-different-credential")) {
        return QStringLiteral(
            "This email already uses another sign-in method. Sign in to Vesko with that method.");
    }
    if (code == QLatin1String("auth/browser-unavailable")) {
        return QStringLiteral("Vesko could not open your browser.");
    }
    return QStringLiteral("Apple sign-in did not finish. Please try again.");
}

// These codes mean that the user closed the pop-up or that a newer one replaced it, so
// signInWithApple ends without a message.
bool endsQuietly(const QString& code) {
    return code == QLatin1String("auth/popup-closed-by-user") ||
           code == QLatin1String("auth/cancelled-popup-request");
}

bool textEquals(const Json& object, std::string_view key, const QString& expected) {
    const std::string* text = lenientText(object, key);
    return text != nullptr && QString::fromStdString(*text) == expected;
}

} // namespace

Json idTokenClaims(const QString& token) {
    const QStringList parts = token.split(QLatin1Char('.'));
    if (parts.size() < 2) {
        throw std::runtime_error("the ID token has no payload");
    }
    QByteArray payload = parts[1].toLatin1();
    // Padding is restored to a multiple of four: a 10-character payload gets two "=" and becomes
    // 12, while one already padded is left as it is.
    while (payload.size() % 4 != 0) {
        payload += '=';
    }
    // Without the abort option, Qt skips characters outside the alphabet and would decode a
    // damaged payload to something else.
    const auto decoded = QByteArray::fromBase64Encoding(payload, QByteArray::Base64UrlEncoding |
                                                                     QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) {
        throw std::runtime_error("the ID token's payload is not base64url");
    }
    auto claims = jsonObject(*decoded);
    if (!claims) {
        throw std::runtime_error("the ID token's payload is not a JSON object");
    }
    return std::move(*claims);
}

// None means that Apple sign-in is not configured, and signInWithApple stops before opening a
// browser. The project id and authDomain are not part of the address but are required here,
// because the audience check and the page's policy depend on them.
std::optional<QUrl> DesktopAuthService::appleExchangeUrl() const {
    const auto config = jsonObject(m_options.endpoints.webAppConfig.toUtf8());
    const std::string* apiKey = config ? lenientText(*config, "apiKey") : nullptr;
    auto url = endpointUrl(m_options.endpoints.secureTokenUrl, QStringLiteral("/v1/token"));
    // apiKey is null when the configuration did not parse, so the short circuit keeps the last
    // test from dereferencing an empty config.
    if (apiKey == nullptr || apiKey->empty() || !url || m_options.endpoints.identityProjectId.isEmpty() ||
        lenientText(*config, "authDomain") == nullptr) {
        return std::nullopt;
    }
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("key"), QString::fromStdString(*apiKey));
    url->setQuery(query);
    return url;
}

DesktopAuthUser userFromAppleExchange(const Json& reply, const QString& projectId) {
    const QString idToken = QString::fromStdString(requiredText(reply, "id_token"));
    const Json claims = idTokenClaims(idToken);
    const QString userId = QString::fromStdString(requiredText(reply, "user_id"));
    const Json* firebase = member(claims, "firebase");
    // The token must come from the Apple provider, be meant for this project and name the same
    // user as the reply: user_id "u1" with sub "u2" is refused. The id is also tested for being
    // empty, since two empty ids would match.
    const bool accepted = firebase != nullptr && firebase->is_object() &&
                          textEquals(*firebase, "sign_in_provider", QStringLiteral("apple.com")) &&
                          textEquals(claims, "aud", projectId) && textEquals(claims, "sub", userId) &&
                          !userId.isEmpty();
    if (!accepted) {
        throw std::runtime_error("the ID token's claims do not match");
    }
    DesktopAuthUser user;
    user.uid = userId;
    // Email and name are optional; the refresh token and expiry below are not, and throw when
    // missing.
    const std::string* email = lenientText(claims, "email");
    user.email = email != nullptr ? QString::fromStdString(*email) : QString();
    if (const std::string* name = lenientText(claims, "name")) {
        user.displayName = QString::fromStdString(*name);
    }
    user.idToken = idToken;
    user.refreshToken = QString::fromStdString(requiredText(reply, "refresh_token"));
    const Json* expiry = member(claims, "exp");
    if (expiry == nullptr) {
        throw TypeError("exp", "an integer");
    }
    user.expiresAt = QDateTime::fromSecsSinceEpoch(integerValue(*expiry, "exp"));
    return user;
}

QCoro::Task<bool> DesktopAuthService::signInWithApple() {
    // A call made while a sign-in is running leaves that one untouched.
    if (m_isLoading) {
        co_return false;
    }
    // The service may be destroyed during a wait, so self is tested after the page and exchange
    // waits, before any member is used.
    QPointer<DesktopAuthService> self(this);
    startSignIn();
    const QString didNotFinish = QStringLiteral("Apple sign-in did not finish. Please try again.");
    const QString timedOut = QStringLiteral("Apple sign-in timed out. Please try again.");
    const auto exchangeUrl = appleExchangeUrl();
    if (!exchangeUrl) {
        failSignIn(notConfiguredMessage());
        co_return false;
    }
    const IdentityEndpoints& endpoints = m_options.endpoints;
    AppleSignInSetup setup{m_runner, *m_options.clock, m_options.macOS,
                           ApplePageSettings{*jsonObject(endpoints.webAppConfig.toUtf8()),
                                             endpoints.identitySdkUrl, endpoints.identityToolkitUrl,
                                             endpoints.secureTokenUrl},
                           m_options.limits};

    QString pageToken;
    // Unset means a token arrived, an empty string means a quiet end, and other text is the
    // message to show. The handlers only record it, so no member is touched until self has been
    // tested.
    std::optional<QString> failure;
    try {
        pageToken = co_await requestAppleRefreshToken(setup);
    } catch (const AppleSignInException& error) {
        failure = endsQuietly(error.code()) ? QString() : appleFailureMessage(error.code());
    } catch (const AppleSignInTimeout&) {
        failure = timedOut;
    } catch (const std::exception&) {
        failure = didNotFinish;
    }
    if (!self) {
        co_return false;
    }
    if (failure) {
        failSignIn(failure->isEmpty() ? std::nullopt : failure);
        co_return false;
    }

    const HttpReply reply = co_await httpPost(m_network, *exchangeUrl, "application/x-www-form-urlencoded",
                                              refreshTokenForm(pageToken), m_options.limits.tokenReply);
    if (!self) {
        co_return false;
    }
    // No status means that no HTTP answer came. Any status other than 200 leaves object empty
    // below and ends with the same general message as a bad token.
    if (!reply.status) {
        failSignIn(reply.timedOut() ? timedOut : didNotFinish);
        co_return false;
    }
    const auto object = *reply.status == 200 ? jsonObject(reply.body) : std::nullopt;
    DesktopAuthUser user;
    try {
        if (!object) {
            throw std::runtime_error("the exchange was refused");
        }
        user = userFromAppleExchange(*object, m_options.endpoints.identityProjectId);
    } catch (const std::exception&) {
        failSignIn(didNotFinish);
        co_return false;
    }
    // Nothing after this wait uses a member, so self needs no further test.
    co_await completeSignIn(std::move(user));
    co_return true;
}

} // namespace vesko
