#pragma once

#include <QByteArray>
#include <QString>

namespace vesko {

// PKCE for the Google authorization-code flow: 32 secure random bytes as base64url without padding
// (43 characters), and its S256 challenge.
QString generateCodeVerifier();
QString generateCodeChallenge(const QString& verifier);

// The two pages the browser shows after the Google redirect.
QByteArray googleSuccessPage();
QByteArray googleCancelPage();

} // namespace vesko
