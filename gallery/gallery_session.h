#pragma once

#include "vesko_desktop/account_session.h"

namespace vesko::gallery {

// Someone signed in for good: the session the gallery's shells run in.
class GallerySession final : public AccountSession {
public:
    bool isSignedIn() const override { return true; }
    std::optional<AccountUser> user() const override {
        return AccountUser{QStringLiteral("u1"), QStringLiteral("ana@example.org")};
    }
    QCoro::Task<> signOut() override { co_return; }
};

} // namespace vesko::gallery
