/*
 * Holds one signed-in user in m_user and mirrors it to a JSON session file, so a sign-in outlasts
 * a restart. init reads the file back and refreshes a token close to its expiry; an e-mail sign-in
 * posts the credentials, builds a user from the reply and passes it to completeSignIn, which
 * refreshes if needed, saves and notifies. A failed sign-in ends in failSignIn, which keeps the
 * text to show. Since the object can be destroyed during a network wait, the coroutines test a
 * QPointer to it before they touch members again.
 */
#include "auth_service.h"

#include "vesko_core/json_fields.h"
#include "vesko_core/plain_file.h"
#include "vesko_core/type_error.h"
#include "vesko_desktop/auth/http_post.h"
#include "vesko_desktop/platform/save_file.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QUrlQuery>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <sys/stat.h>

namespace vesko {

namespace {

// 1 << 20 is 1,048,576 bytes, handed to readPlainFile as its size limit.
constexpr qint64 maxSessionFileBytes = 1 << 20;
constexpr qint64 defaultLifetimeSeconds = 3600;
// isStale adds this to the current time. At 12:00:00 a token that expires at 12:04:59 is stale,
// and one that expires at 12:05:00 is not.
constexpr qint64 freshnessMarginSeconds = 300;
// Read and write for the owner alone; used both to repair an existing file and to write a new one.
constexpr mode_t sessionFileMode = 0600;

void logLine(const QString& line) {
    qDebug().noquote() << QStringLiteral("[DesktopAuth] ") + line;
}

// Reads the session file; throws with a reason that never quotes the file's content. A file that others
// may read or write is made the user's alone first, or refused when that cannot be done.
DesktopAuthUser readSessionFile(const QString& path) {
    const QByteArray encoded = QFile::encodeName(path);
    struct stat status {};
    // The mask picks the group and other bits: 0644 & 0077 is 0044 and needs repair, 0600 gives 0.
    // stat follows a symbolic link, as the read below does, so the mode tested is the target's. If
    // stat fails, the read still runs, and an error it reports becomes the reason thrown.
    if (::stat(encoded.constData(), &status) == 0 && S_ISREG(status.st_mode) &&
        (status.st_mode & 0077) != 0) {
        if (::chmod(encoded.constData(), sessionFileMode) != 0) {
            throw std::runtime_error("others may read the file and its mode cannot be made private: " +
                                     std::string(std::strerror(errno)));
        }
        logLine(QStringLiteral("Made the session file private: it was readable or writable by others"));
    }
    const FileRead content = readPlainFile(encoded.toStdString(), maxSessionFileBytes, LinkPolicy::follow);
    if (!content.bytes) {
        throw std::runtime_error(content.error);
    }
    return parseSessionFile(QByteArray::fromStdString(*content.bytes));
}

// Copies of the file that a crash during a save left behind hold a refresh token too.
void removeSessionLeftovers(const QString& path) {
    if (const int removed = removeWriteLeftovers(QFile::encodeName(path).toStdString()); removed > 0) {
        logLine(QStringLiteral("Removed %1 unfinished copies of the session file").arg(removed));
    }
}

QByteArray emailSignInBody(const QString& email, const QString& password) {
    Json body = Json::object();
    body["email"] = email.toStdString();
    body["password"] = password.toStdString();
    // userFromSignInReply requires both an ID token and a refresh token, and this flag asks the
    // service to return them.
    body["returnSecureToken"] = true;
    return QByteArray::fromStdString(body.dump());
}

} // namespace

// For {"error": {"message": "EMAIL_NOT_FOUND"}} the result is EMAIL_NOT_FOUND. An "error" that is
// not an object, or a message that lenientText does not accept, gives no code, which
// mapFirebaseError turns into its general message.
std::optional<QString> DesktopAuthService::identityErrorCode(const Json& reply) {
    const Json* error = member(reply, "error");
    if (error == nullptr || !error->is_object()) {
        return std::nullopt;
    }
    if (const std::string* message = lenientText(*error, "message")) {
        return QString::fromStdString(*message);
    }
    return std::nullopt;
}

QByteArray refreshTokenForm(const QString& refreshToken) {
    return formBody({{QStringLiteral("grant_type"), QStringLiteral("refresh_token")},
                     {QStringLiteral("refresh_token"), refreshToken}});
}

QString browserCommand(bool macOS) {
    return macOS ? QStringLiteral("open") : QStringLiteral("xdg-open");
}

DesktopAuthService::DesktopAuthService(AgentPaths paths, QNetworkAccessManager& network,
                                       CommandRunner& runner, AuthServiceOptions options)
    : m_paths(std::move(paths))
    , m_network(network)
    , m_runner(runner)
    , m_options(std::move(options)) {}

DesktopAuthService::~DesktopAuthService() = default;

// Passes on the uid and e-mail only; callers that need the tokens have to use sessionUser.
std::optional<AccountUser> DesktopAuthService::user() const {
    if (!m_user) {
        return std::nullopt;
    }
    return AccountUser{m_user->uid, m_user->email};
}

QString DesktopAuthService::sessionFile() const {
    return QString::fromStdString(m_paths.dataDir) + QStringLiteral("/auth_session.json");
}

QString DesktopAuthService::notConfiguredMessage() {
    return QStringLiteral("Sign-in is not set up in this build of Vesko.");
}

QCoro::Task<> DesktopAuthService::init() {
    // A second call made while the first still waits for a refresh returns at once, so its end
    // does not mean that the session is restored; isInitialized tells that.
    if (m_isInitialized || m_isInitializing) {
        co_return;
    }
    m_isInitializing = true;
    QPointer<DesktopAuthService> self(this);
    const QString path = sessionFile();
    // Done before the existence test, so leftovers go even when there is no session file beside
    // them.
    removeSessionLeftovers(path);
    if (QFileInfo::exists(path)) {
        try {
            m_user = readSessionFile(path);
        } catch (const std::exception& error) {
            logLine(QStringLiteral("Failed to restore session: ") + QString::fromUtf8(error.what()));
        }
        if (m_user && isStale(*m_user)) {
            // A refresh that fails changes nothing in m_user, so the restored user stays signed in
            // with the old tokens.
            co_await refreshToken();
            if (!self) {
                co_return;
            }
        }
    }
    // Both flags change only after the refresh, so listeners to changed() find the final state.
    m_isInitializing = false;
    m_isInitialized = true;
    emit changed();
}

bool DesktopAuthService::isStale(const DesktopAuthUser& user) const {
    return user.expiresAt < m_options.clock->now().addSecs(freshnessMarginSeconds);
}

// Reports nothing to its callers: on failure m_user keeps its old tokens, on success it is
// replaced and saved. It works on m_user, so a new user must be stored there before the call.
QCoro::Task<> DesktopAuthService::refreshToken() {
    if (!m_user || m_user->refreshToken.isEmpty()) {
        co_return;
    }
    QPointer<DesktopAuthService> self(this);
    // This refers into the service's own options, so it must not be used after the wait below
    // unless self has been checked.
    const IdentityEndpoints& endpoints = m_options.endpoints;
    auto url = endpointUrl(endpoints.secureTokenUrl, QStringLiteral("/v1/token"));
    if (!url || endpoints.identityApiKey.isEmpty()) {
        logLine(
            QStringLiteral("Failed to refresh token: the build has no address or key for the token service"));
        co_return;
    }
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("key"), endpoints.identityApiKey);
    url->setQuery(query);
    // Copied because m_user can change during the request; the copy later shows whether the reply
    // still belongs to the current user.
    const QString sentToken = m_user->refreshToken;
    const QByteArray body = refreshTokenForm(sentToken);
    const HttpReply reply = co_await httpPost(m_network, *url, "application/x-www-form-urlencoded", body,
                                              m_options.limits.tokenReply);
    if (!self) {
        co_return;
    }
    if (!reply.status) {
        logLine(QStringLiteral("Failed to refresh token: ") + reply.errorText);
        co_return;
    }
    if (*reply.status != 200) {
        co_return;
    }
    const auto object = jsonObject(reply.body);
    if (!object) {
        logLine(QStringLiteral("Failed to refresh token: the reply is not a JSON object"));
        co_return;
    }
    // The new record is built apart from m_user, so a reply with a missing field throws before
    // anything is changed.
    DesktopAuthUser refreshed;
    try {
        const QDateTime expiresAt = expiryIn(*object, "expires_in");
        const QString idToken = QString::fromStdString(requiredText(*object, "id_token"));
        const QString refreshToken = QString::fromStdString(requiredText(*object, "refresh_token"));
        // The user may have signed out or signed in again while the request ran.
        if (!m_user || m_user->refreshToken != sentToken) {
            // If another account signed in meanwhile, going on would put the first account's
            // tokens under the second one's uid. After a sign-out it would bring the user back.
            co_return;
        }
        // The uid, e-mail and display name carry over from the current user; only the tokens and
        // the expiry come from this reply.
        refreshed = m_user->copyWith(idToken, refreshToken, expiresAt);
    } catch (const TypeError& error) {
        logLine(QStringLiteral("Failed to refresh token: ") + QString::fromUtf8(error.what()));
        co_return;
    }
    m_user = refreshed;
    co_await saveSession();
}

// Makes the file match m_user: with a user it is written, without one it is deleted along with its
// leftovers, as both can hold tokens. A failed write is only logged, and the user stays signed in
// in memory.
QCoro::Task<> DesktopAuthService::saveSession() {
    const QString path = sessionFile();
    if (!m_user) {
        QFile::remove(path);
        removeSessionLeftovers(path);
        co_return;
    }
    if (const auto error = saveFileAtomically(path, m_user->toJson().dump(), sessionFileMode)) {
        logLine(QStringLiteral("Failed to save session: ") + *error);
    }
}

QCoro::Task<> DesktopAuthService::signOut() {
    QPointer<DesktopAuthService> self(this);
    // The reset must come before saveSession, which deletes the file only when m_user is empty. It
    // also makes a refresh still under way drop its reply.
    m_user.reset();
    m_errorMessage.reset();
    co_await saveSession();
    if (self) {
        emit changed();
    }
}

// Leaves m_user alone, so a user who was signed in before stays so if the new attempt fails. The
// flag and the cleared message are set before the signal so that listeners see both.
void DesktopAuthService::startSignIn() {
    m_isLoading = true;
    m_errorMessage.reset();
    emit changed();
}

// Each failure after startSignIn has to pass through here while the service exists, or isLoading
// would stay true.
void DesktopAuthService::failSignIn(std::optional<QString> message) {
    m_errorMessage = std::move(message);
    m_isLoading = false;
    emit changed();
}

QCoro::Task<> DesktopAuthService::completeSignIn(DesktopAuthUser user) {
    QPointer<DesktopAuthService> self(this);
    // Stored first because refreshToken reads the refresh token from m_user.
    m_user = std::move(user);
    if (isStale(*m_user)) {
        co_await refreshToken();
        if (!self) {
            co_return;
        }
    }
    // A successful refresh has already saved; this call covers a token that needed no refresh and
    // a refresh that failed.
    co_await saveSession();
    m_isLoading = false;
    emit changed();
}

// Takes the lifetime as text or as a number and counts it from the service's clock. At 12:00:00
// both "1800" and 1800 give 12:30:00; a missing key or text such as "soon" falls back to 3600
// seconds and gives 13:00:00.
QDateTime DesktopAuthService::expiryIn(const Json& reply, std::string_view key) const {
    qint64 seconds = defaultLifetimeSeconds;
    if (const std::string* text = lenientText(reply, key)) {
        bool ok = false;
        const qint64 parsed = QString::fromStdString(*text).toLongLong(&ok);
        if (ok) {
            seconds = parsed;
        }
    } else if (const auto number = lenientNumber(reply, key)) {
        seconds = *number;
    }
    return m_options.clock->now().addSecs(seconds);
}

DesktopAuthUser DesktopAuthService::userFromSignInReply(const Json& reply,
                                                        const QString& defaultEmail) const {
    DesktopAuthUser user;
    user.expiresAt = expiryIn(reply, "expiresIn");
    user.uid = QString::fromStdString(requiredText(reply, "localId"));
    const std::string* email = lenientText(reply, "email");
    // The e-mail sign-in passes the typed address as the fallback, so a reply without one still
    // gives the user an e-mail.
    user.email = email != nullptr ? QString::fromStdString(*email) : defaultEmail;
    if (const std::string* name = lenientText(reply, "displayName")) {
        user.displayName = QString::fromStdString(*name);
    }
    user.idToken = QString::fromStdString(requiredText(reply, "idToken"));
    user.refreshToken = QString::fromStdString(requiredText(reply, "refreshToken"));
    return user;
}

std::optional<QUrl> DesktopAuthService::identityToolkitUrl(const QString& path) const {
    const IdentityEndpoints& endpoints = m_options.endpoints;
    auto url = endpointUrl(endpoints.identityToolkitUrl, path);
    if (!url || endpoints.identityApiKey.isEmpty()) {
        return std::nullopt;
    }
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("key"), endpoints.identityApiKey);
    url->setQuery(query);
    return url;
}

QCoro::Task<bool> DesktopAuthService::signInWithEmail(QString email, QString password) {
    QPointer<DesktopAuthService> self(this);
    startSignIn();
    // Only the address is trimmed; spaces in a password may be part of it, so it is sent as typed.
    const QString trimmed = email.trimmed();
    const auto url = identityToolkitUrl(QStringLiteral("/v1/accounts:signInWithPassword"));
    if (!url) {
        failSignIn(notConfiguredMessage());
        co_return false;
    }
    const HttpReply reply =
        co_await httpPost(m_network, *url, "application/json", emailSignInBody(trimmed, password),
                          m_options.limits.signInReply);
    if (!self) {
        co_return false;
    }
    // Empty both when no HTTP reply came and when the body is not a JSON object, so either case
    // shows the network message. Past the check below, reply.status is known to hold a value.
    const auto object = reply.status ? jsonObject(reply.body) : std::nullopt;
    const QString networkMessage =
        QStringLiteral("Network error: please check your connection and try again.");
    if (!object) {
        failSignIn(networkMessage);
        co_return false;
    }
    if (*reply.status != 200) {
        failSignIn(mapFirebaseError(identityErrorCode(*object)));
        co_return false;
    }
    // Filled completely before completeSignIn gets it, so a malformed reply leaves the previous
    // user in place.
    DesktopAuthUser user;
    try {
        user = userFromSignInReply(*object, trimmed);
    } catch (const TypeError&) {
        failSignIn(networkMessage);
        co_return false;
    }
    co_await completeSignIn(std::move(user));
    co_return true;
}

// An unknown e-mail and a wrong password give the same text, so the message does not tell whether
// an account exists.
QString DesktopAuthService::mapFirebaseError(const std::optional<QString>& code) {
    if (!code || code->isEmpty()) {
        return QStringLiteral("An unexpected error occurred. Please try again.");
    }
    const std::pair<const char*, const char*> rows[] = {
        {"INVALID_LOGIN_CREDENTIALS", "Incorrect email or password. Please check and try again."},
        {"INVALID_PASSWORD", "Incorrect email or password. Please check and try again."},
        {"EMAIL_NOT_FOUND", "Incorrect email or password. Please check and try again."},
        {"EMAIL_EXISTS", "An account already exists with this email address. Please sign in."},
        {"USER_DISABLED", "This account has been disabled. Please contact support."},
        {"TOO_MANY_ATTEMPTS_TRY_LATER", "Too many attempts. Please try again in a few minutes."},
        {"WEAK_PASSWORD", "Password should be at least 6 characters."},
        {"INVALID_EMAIL", "Please enter a valid email address."},
    };
    for (const auto& [needle, message] : rows) {
        // Looks for the code anywhere in the text, since the service can add details:
        // "WEAK_PASSWORD : Password should be at least 6 characters" still finds its row. The
        // first matching row wins, so a new code that contains another must stand before it.
        if (code->contains(QLatin1String(needle))) {
            return QString::fromUtf8(message);
        }
    }
    return QStringLiteral("Authentication error: ") + *code;
}

} // namespace vesko
