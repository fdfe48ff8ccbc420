#pragma once

#include "vesko_desktop/account_session.h"

namespace vesko::testing {

// A session that holds a user until signed out, and counts the sign-outs.
class FakeSession final : public AccountSession {
public:
    std::optional<AccountUser> signedIn =
        AccountUser{QStringLiteral("uid-1"), QStringLiteral("ana@example.org")};
    int signOuts = 0;

    bool isSignedIn() const override { return signedIn && !signedIn->uid.isEmpty(); }
    std::optional<AccountUser> user() const override { return signedIn; }
    QCoro::Task<> signOut() override {
        ++signOuts;
        signedIn.reset();
        emit changed();
        co_return;
    }
};

} // namespace vesko::testing
