#pragma once

#include "vesko_core/json.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <optional>

namespace vesko {

// The signed-in user as the identity service knows it; an empty uid means that nobody is signed in.
struct DesktopAuthUser {
    QString uid;
    QString email;
    std::optional<QString> displayName;
    QString idToken;
    QString refreshToken;
    QDateTime expiresAt;

    DesktopAuthUser copyWith(std::optional<QString> newIdToken, std::optional<QString> newRefreshToken,
                             std::optional<QDateTime> newExpiresAt) const;

    // The session file's object: all six keys in their fixed order, "expiresAt" in whole milliseconds.
    Json toJson() const;

    // Missing or null keys give their defaults; a key of another JSON type throws TypeError.
    static DesktopAuthUser fromJson(const Json& object);

    bool operator==(const DesktopAuthUser&) const = default;
};

// The user held in the session file's text. Throws std::runtime_error (TypeError for a mistyped key)
// with a reason that never quotes the text, which holds tokens.
DesktopAuthUser parseSessionFile(const QByteArray& text);

} // namespace vesko
