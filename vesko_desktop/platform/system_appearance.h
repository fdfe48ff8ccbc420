#pragma once

#include <QObject>
#include <memory>

namespace vesko {

// Whether the desktop prefers a dark appearance, for the theme's system mode. Tests use a fake.
class SystemAppearance : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    virtual bool prefersDark() const = 0;

signals:
    // When the desktop's preference changes.
    void changed();
};

// On Linux the desktop portal's colour scheme, followed live; where the portal is missing or has no
// preference, the application palette as it stood before the app applied its own theme (so create
// this before the theme controller).
std::unique_ptr<SystemAppearance> createSystemAppearance();

} // namespace vesko
