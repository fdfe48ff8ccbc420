#pragma once

#include "vesko_core/json.h"
#include "vesko_core/paths.h"
#include "vesko_desktop/account_session.h"
#include "vesko_desktop/auth/auth_user.h"
#include "vesko_desktop/auth/identity_endpoints.h"
#include "vesko_desktop/platform/clock.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QUrl>
#include <chrono>
#include <optional>
#include <qcoro/qcorotask.h>

class QNetworkAccessManager;

namespace vesko {

class CommandRunner;

// How long the sign-in flows wait. The browser wait runs on the service's clock; the network limits
// (each for a whole exchange) and the callback body's are the system clock's, which tests shorten.
struct SignInTimeLimits {
    std::chrono::milliseconds browserWait{180000}; // the Google redirect, the Apple callback
    std::chrono::milliseconds tokenReply{8000};    // a token refresh or the Apple exchange
    std::chrono::milliseconds signInReply{30000};  // the e-mail sign-in, each of Google's two requests
    std::chrono::milliseconds callbackBody{5000};  // reading the Apple callback's body
};

// What the sign-in flows need around them. The app's defaults are the build settings, the system clock,
// and the browser command of the platform the app runs on.
struct AuthServiceOptions {
    IdentityEndpoints endpoints = IdentityEndpoints::fromBuildSettings();
    Clock* clock = &systemClock(); // expiry times, the nonce and the browser wait
    SignInTimeLimits limits;
    bool macOS = isMacOSBuild();

    static constexpr bool isMacOSBuild() {
#ifdef Q_OS_MACOS
        return true;
#else
        return false;
#endif
    }
};

// Keeps the signed-in user: restored from the session file at start, kept fresh, written after every
// change, and replaced by e-mail, Google and Apple sign-in. A change notifier: `changed()` is emitted
// after init, when a sign-in starts and ends, and on sign-out; a token refresh does not notify.
class DesktopAuthService : public AccountSession {
    Q_OBJECT
public:
    DesktopAuthService(AgentPaths paths, QNetworkAccessManager& network, CommandRunner& runner,
                       AuthServiceOptions options = {});
    ~DesktopAuthService() override;

    QString sessionFile() const;

    // Restores the saved user once, then sets isInitialized and notifies.
    QCoro::Task<> init();

    // The whole record of the signed-in user, tokens included.
    const std::optional<DesktopAuthUser>& sessionUser() const { return m_user; }
    std::optional<AccountUser> user() const override;
    bool isSignedIn() const override { return m_user && !m_user->uid.isEmpty(); }
    bool isLoading() const { return m_isLoading; }
    const std::optional<QString>& errorMessage() const { return m_errorMessage; }
    bool isInitialized() const { return m_isInitialized; }

    QCoro::Task<bool> signInWithEmail(QString email, QString password);
    QCoro::Task<bool> signInWithGoogle();
    QCoro::Task<bool> signInWithApple();
    QCoro::Task<> signOut() override;

    // The message shown for the identity service's error text.
    static QString mapFirebaseError(const std::optional<QString>& code);

    // The message of a sign-in that the build's settings cannot perform.
    static QString notConfiguredMessage();

private:
    QCoro::Task<> refreshToken();
    QCoro::Task<> saveSession();
    QCoro::Task<> completeSignIn(DesktopAuthUser user);
    void startSignIn();
    void failSignIn(std::optional<QString> message);
    // A user from a sign-in reply of the Identity Toolkit; throws TypeError when a required field is
    // missing or not text.
    DesktopAuthUser userFromSignInReply(const Json& reply, const QString& defaultEmail) const;
    QDateTime expiryIn(const Json& reply, std::string_view key) const;
    // A token whose expiry lies less than five minutes ahead is refreshed before it is stored.
    bool isStale(const DesktopAuthUser& user) const;
    // An Identity Toolkit address with the API key, or none when the build lacks either.
    std::optional<QUrl> identityToolkitUrl(const QString& path) const;
    // The text at "error" then "message" of an Identity Toolkit error reply.
    static std::optional<QString> identityErrorCode(const Json& reply);
    // The Secure Token address with the web app's key, or none when the build's web app settings lack it.
    std::optional<QUrl> appleExchangeUrl() const;

    AgentPaths m_paths;
    QNetworkAccessManager& m_network;
    CommandRunner& m_runner;
    AuthServiceOptions m_options;
    std::optional<DesktopAuthUser> m_user;
    bool m_isLoading = false;
    std::optional<QString> m_errorMessage;
    bool m_isInitialized = false;
    bool m_isInitializing = false;
};

// The command that opens an address in the user's browser.
QString browserCommand(bool macOS);

// The form of a Secure Token request that trades a refresh token for a new ID token.
QByteArray refreshTokenForm(const QString& refreshToken);

} // namespace vesko
