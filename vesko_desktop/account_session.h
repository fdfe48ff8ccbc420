#pragma once

#include <QObject>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

namespace vesko {

// Who is signed in, as the main window needs to know it.
struct AccountUser {
    QString uid;   // empty: nobody is signed in
    QString email; // may be empty
};

// What the main window uses of the sign-in session: whether someone is signed in, who, and signing
// out. The session service implements it; tests use a fake. Emits changed() after every change.
class AccountSession : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    virtual bool isSignedIn() const = 0;
    virtual std::optional<AccountUser> user() const = 0;
    // Forgets the user; completes when the session is gone.
    virtual QCoro::Task<> signOut() = 0;

signals:
    void changed();
};

} // namespace vesko
