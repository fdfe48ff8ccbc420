#pragma once

#include <QDBusConnection>
#include <QObject>
#include <chrono>
#include <optional>

class QDBusMessage;
class QDBusVariant;

namespace vesko {

// Whether the desktop prefers a dark appearance, for the theme's system mode. Tests use a fake.
class SystemAppearance : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    virtual bool prefersDark() const = 0;
    // Starts following the desktop's preference, so that `changed` tells of every change from then on;
    // asked again, does nothing. Only the theme's system mode needs it.
    virtual void follow() {}

signals:
    // When the desktop's preference changes, once it is followed.
    void changed();
};

// On Linux the desktop portal's colour scheme, followed live from the first `follow()` (an app in light or
// dark mode never reaches the session bus); where the portal is missing or has no preference, the
// application palette as it stood before the app applied its own theme (so create this before the theme
// controller). `follow()` waits up to `readLimit` for the portal's answer, so that the first frame already
// has the desktop's brightness; a later answer still counts, as a change.
class DesktopSystemAppearance final : public SystemAppearance {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds readLimit{300};

    explicit DesktopSystemAppearance(QObject* parent = nullptr);
    // On the given bus instead of the session bus.
    explicit DesktopSystemAppearance(QDBusConnection bus, QObject* parent = nullptr);

    bool prefersDark() const override;
    void follow() override;

private slots:
    void onSettingChanged(const QString& group, const QString& key, const QDBusVariant& value);

private:
    void watchPortal();
    QDBusMessage readMessage() const;
    void setPortalScheme(int scheme);

    // The session bus once followed, unless another bus was given.
    std::optional<QDBusConnection> m_bus;
    bool m_paletteDark;
    bool m_following = false;
    // The portal's "color-scheme": 0 no preference, 1 dark, 2 light.
    int m_portalScheme = 0;
};

} // namespace vesko
