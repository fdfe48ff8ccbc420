/*
 * Converts the signed-in user to and from the session file's JSON and makes copies with new
 * tokens. parseSessionFile turns text into an object and passes it to fromJson, which reads the
 * same keys that toJson writes, so the two must change together.
 */
#include "auth_user.h"

#include "vesko_core/json_fields.h"

#include <stdexcept>

namespace vesko {

namespace {

QString text(const Json& object, std::string_view key) {
    return QString::fromStdString(optionalText(object, key).value_or(std::string()));
}

} // namespace

// An empty optional keeps the old value, while an optional that holds an empty string overwrites
// it.
DesktopAuthUser DesktopAuthUser::copyWith(std::optional<QString> newIdToken,
                                          std::optional<QString> newRefreshToken,
                                          std::optional<QDateTime> newExpiresAt) const {
    DesktopAuthUser copy = *this;
    if (newIdToken) {
        copy.idToken = std::move(*newIdToken);
    }
    if (newRefreshToken) {
        copy.refreshToken = std::move(*newRefreshToken);
    }
    if (newExpiresAt) {
        copy.expiresAt = *newExpiresAt;
    }
    return copy;
}

Json DesktopAuthUser::toJson() const {
    Json object = Json::object();
    object["uid"] = uid.toStdString();
    object["email"] = email.toStdString();
    // Null keeps an unset name apart from an empty one when the file is read back.
    object["displayName"] = displayName ? Json(displayName->toStdString()) : Json(nullptr);
    object["idToken"] = idToken.toStdString();
    object["refreshToken"] = refreshToken.toStdString();
    object["expiresAt"] = expiresAt.toMSecsSinceEpoch();
    return object;
}

DesktopAuthUser DesktopAuthUser::fromJson(const Json& object) {
    requireObject(object);
    DesktopAuthUser user;
    user.uid = text(object, "uid");
    user.email = text(object, "email");
    if (const auto name = optionalText(object, "displayName")) {
        user.displayName = QString::fromStdString(*name);
    }
    user.idToken = text(object, "idToken");
    user.refreshToken = text(object, "refreshToken");
    // Without a stored expiry the time is the start of 1970, which the service sees as stale and
    // tries to refresh.
    user.expiresAt = QDateTime::fromMSecsSinceEpoch(optionalInteger(object, "expiresAt").value_or(0));
    return user;
}

DesktopAuthUser parseSessionFile(const QByteArray& text) {
    // With exceptions off, bad text gives a discarded value instead of a parser error, whose
    // message could quote the tokens.
    const Json value = Json::parse(text.begin(), text.end(), nullptr, false);
    if (value.is_discarded()) {
        throw std::runtime_error("the file is not valid JSON");
    }
    if (!value.is_object()) {
        throw std::runtime_error("the file does not hold a JSON object");
    }
    return DesktopAuthUser::fromJson(value);
}

} // namespace vesko
