#include "account_session.h"

#include "vesko_desktop/auth/auth_service.h"

namespace vesko {

DesktopAuthSession::DesktopAuthSession(DesktopAuthService& service, QObject* parent)
    : AccountSession(parent)
    , m_service(service) {
    connect(&service, &DesktopAuthService::changed, this, &AccountSession::changed);
}

bool DesktopAuthSession::isSignedIn() const {
    return m_service.isSignedIn();
}

std::optional<AccountUser> DesktopAuthSession::user() const {
    const auto& user = m_service.user();
    if (!user) {
        return std::nullopt;
    }
    return AccountUser{user->uid, user->email};
}

QCoro::Task<> DesktopAuthSession::signOut() {
    return m_service.signOut();
}

} // namespace vesko
