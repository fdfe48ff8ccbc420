#include "system_appearance.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QPalette>

namespace vesko {

namespace {

constexpr const char* portalService = "org.freedesktop.portal.Desktop";
constexpr const char* portalPath = "/org/freedesktop/portal/desktop";
constexpr const char* settingsInterface = "org.freedesktop.portal.Settings";
constexpr const char* appearanceGroup = "org.freedesktop.appearance";
constexpr const char* colorSchemeKey = "color-scheme";

// The palette the platform handed the app, taken before the app's own theme replaces it.
bool paletteIsDark() {
    const QColor window = QGuiApplication::palette().color(QPalette::Window);
    return window.lightness() < 128;
}

// The portal's Read wraps the value in one or two variants depending on its version.
int unwrapScheme(QVariant value) {
    while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>()) {
        value = qvariant_cast<QDBusVariant>(value).variant();
    }
    bool ok = false;
    const uint scheme = value.toUInt(&ok);
    return ok && scheme <= 2 ? static_cast<int>(scheme) : 0;
}

} // namespace

DesktopSystemAppearance::DesktopSystemAppearance(QObject* parent)
    : SystemAppearance(parent)
    , m_paletteDark(paletteIsDark()) {}

void DesktopSystemAppearance::follow() {
    if (m_following) {
        return;
    }
    m_following = true;
#ifdef Q_OS_LINUX
    watchPortal();
#endif
}

bool DesktopSystemAppearance::prefersDark() const {
    switch (m_portalScheme) {
    case 1:
        return true;
    case 2:
        return false;
    default:
        return m_paletteDark;
    }
}

void DesktopSystemAppearance::onSettingChanged(const QString& group, const QString& key,
                                               const QDBusVariant& value) {
    if (group == QLatin1String(appearanceGroup) && key == QLatin1String(colorSchemeKey)) {
        setPortalScheme(unwrapScheme(value.variant()));
    }
}

void DesktopSystemAppearance::watchPortal() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        return;
    }
    bus.connect(QString::fromLatin1(portalService), QString::fromLatin1(portalPath),
                QString::fromLatin1(settingsInterface), QStringLiteral("SettingChanged"), this,
                SLOT(onSettingChanged(QString, QString, QDBusVariant)));
    // Asked without waiting: until the answer comes the palette decides.
    QDBusMessage read =
        QDBusMessage::createMethodCall(QString::fromLatin1(portalService), QString::fromLatin1(portalPath),
                                       QString::fromLatin1(settingsInterface), QStringLiteral("Read"));
    read << QString::fromLatin1(appearanceGroup) << QString::fromLatin1(colorSchemeKey);
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(read), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
        const QDBusPendingReply<QDBusVariant> reply = *call;
        if (!reply.isError()) {
            setPortalScheme(unwrapScheme(reply.value().variant()));
        }
        call->deleteLater();
    });
}

void DesktopSystemAppearance::setPortalScheme(int scheme) {
    const bool before = prefersDark();
    m_portalScheme = scheme;
    if (prefersDark() != before) {
        emit changed();
    }
}

} // namespace vesko
