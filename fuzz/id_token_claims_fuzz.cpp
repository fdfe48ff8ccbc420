// Feeds arbitrary bytes to the ID-token claims reader twice: as a whole token, and as the claims of a
// token whose payload they are. A refused token is the documented outcome; an accepted one must have
// passed every claim check.

#include "vesko_desktop/auth/apple_sign_in.h"

#include <cstdint>
#include <cstdlib>
#include <stdexcept>

namespace {

const QString projectId = QStringLiteral("demo-vesko");

void exchange(const QString& idToken) {
    vesko::Json reply = vesko::Json::object();
    reply["id_token"] = idToken.toStdString();
    reply["user_id"] = "apple-user";
    reply["refresh_token"] = "refresh";
    vesko::DesktopAuthUser user;
    try {
        user = vesko::userFromAppleExchange(reply, projectId);
    } catch (const std::runtime_error&) {
        return;
    }
    const vesko::Json claims = vesko::idTokenClaims(idToken);
    if (user.uid != QLatin1String("apple-user") || claims.value("aud", vesko::Json()) != "demo-vesko" ||
        user.idToken != idToken) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    exchange(QString::fromLatin1(bytes));
    const QByteArray payload = bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    exchange(QStringLiteral("eyJhbGciOiJSUzI1NiJ9.") + QString::fromLatin1(payload) +
             QStringLiteral(".c2ln"));
    return 0;
}
