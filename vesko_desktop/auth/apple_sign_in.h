#pragma once

#include "vesko_desktop/auth/auth_service.h"
#include "vesko_desktop/auth/loopback_http.h"
#include "vesko_desktop/auth/result_slot.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <qcoro/qcorotask.h>
#include <stdexcept>

namespace vesko {

class CommandRunner;

// The Apple sign-in in the browser ended without a token; `code` is the identity service's error code,
// such as "auth/popup-blocked".
class AppleSignInException : public std::runtime_error {
public:
    explicit AppleSignInException(QString code)
        : std::runtime_error("Apple sign-in failed: " + code.toStdString())
        , m_code(std::move(code)) {}
    const QString& code() const { return m_code; }

private:
    QString m_code;
};

// No callback came from the browser in time.
class AppleSignInTimeout : public std::runtime_error {
public:
    AppleSignInTimeout()
        : std::runtime_error("Apple sign-in timed out") {}
};

// What the browser page of one Apple sign-in needs.
struct ApplePageSettings {
    Json webAppConfig;  // handed to the identity web SDK
    QString sdkBaseUrl; // the SDK's content host
    QString identityToolkitUrl;
    QString secureTokenUrl;
};

struct AppleSignInSetup {
    CommandRunner& runner;
    Clock& clock;
    bool macOS;
    ApplePageSettings page;
    SignInTimeLimits limits;
};

// Opens `url` in the user's browser; a failing opener fails with "auth/browser-unavailable".
QCoro::Task<> openMacBrowser(CommandRunner& runner, bool macOS, QString url);

// The local sign-in page, whose style and module script carry `nonce`.
QByteArray signInPage(const QString& callbackPath, const QString& nonce, const ApplePageSettings& settings);

// The Content-Security-Policy header of that page.
QByteArray signInPagePolicy(const QString& nonce, const ApplePageSettings& settings);

// The state of one Apple sign-in's loopback server and its request handler.
struct AppleCallback {
    struct Result {
        std::optional<QString> error;
        std::optional<QString> refreshToken;
    };

    AppleCallback(quint16 port, QString oneTimeId, const ApplePageSettings& settings,
                  std::chrono::milliseconds bodyLimit);

    QByteArray expectedHost;
    QByteArray origin;
    QByteArray pagePath;
    QByteArray callbackPath;
    QByteArray page;
    QByteArray policy;
    std::chrono::milliseconds bodyLimit;
    bool pageServed = false; // the page goes out once; its address is no secret to other local users
    bool done = false;
    ResultSlot<Result> result;
};

// What a callback body asks for, or none when it is not one of the two accepted forms.
std::optional<AppleCallback::Result> appleCallbackResult(const QByteArray& body);

// The claims of an ID token: its second part decoded as base64url (padding optional), then as a JSON
// object. Throws std::runtime_error otherwise.
Json idTokenClaims(const QString& token);

// The user of an accepted Apple token exchange whose ID token names `projectId` as its audience; throws
// std::runtime_error (TypeError for a mistyped field) when the token or its claims do not hold.
DesktopAuthUser userFromAppleExchange(const Json& reply, const QString& projectId);

// Answers one request to the Apple sign-in server.
QCoro::Task<> handleAppleRequest(std::shared_ptr<AppleCallback> state, LoopbackExchange& exchange);

// Serves the sign-in page, opens it in the browser and waits for its callback: returns the refresh token,
// or fails with AppleSignInException or AppleSignInTimeout. The server is closed before it returns.
QCoro::Task<QString> requestAppleRefreshToken(AppleSignInSetup setup);

// 32 secure random bytes as base64url with its padding: the page path's secret and the page's nonce.
QString makeOneTimeId();

} // namespace vesko
