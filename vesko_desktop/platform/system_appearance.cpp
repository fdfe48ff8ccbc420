#include "system_appearance.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QPalette>
#include <QtDebug>
#include <utility>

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

DesktopSystemAppearance::DesktopSystemAppearance(QDBusConnection bus, QObject* parent)
    : SystemAppearance(parent)
    , m_bus(std::move(bus))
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
    // Connecting to the session bus starts QtDBus's thread, so it waits until the system mode is picked.
    if (!m_bus) {
        m_bus = QDBusConnection::sessionBus();
    }
    if (!m_bus->isConnected()) {
        return;
    }
    // The slot's signature is matched against registered meta-types; QtDBus registers this one only
    // once it first needs it, which may be after this connect.
    qRegisterMetaType<QDBusVariant>();
    if (!m_bus->connect(QString::fromLatin1(portalService), QString::fromLatin1(portalPath),
                        QString::fromLatin1(settingsInterface), QStringLiteral("SettingChanged"), this,
                        SLOT(onSettingChanged(QString, QString, QDBusVariant)))) {
        qWarning().noquote() << "System appearance: cannot follow the desktop portal's changes:"
                             << m_bus->lastError().message();
    }
    // Waited for without running the event loop, before the first frame.
    const QDBusMessage reply = m_bus->call(readMessage(), QDBus::Block, static_cast<int>(readLimit.count()));
    if (reply.type() == QDBusMessage::ReplyMessage) {
        // The preference follow() starts from, not a change: the caller asks prefersDark() next.
        m_portalScheme = unwrapScheme(reply.arguments().value(0));
        return;
    }
    if (reply.errorName() != QLatin1String("org.freedesktop.DBus.Error.NoReply") &&
        reply.errorName() != QLatin1String("org.freedesktop.DBus.Error.Timeout")) {
        // No portal, or one without the setting: the palette decides.
        return;
    }
    // A slow portal (one being started, say): its answer comes as a change.
    auto* watcher = new QDBusPendingCallWatcher(m_bus->asyncCall(readMessage()), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
        const QDBusPendingReply<QDBusVariant> late = *call;
        if (!late.isError()) {
            setPortalScheme(unwrapScheme(late.value().variant()));
        }
        call->deleteLater();
    });
}

QDBusMessage DesktopSystemAppearance::readMessage() const {
    QDBusMessage read =
        QDBusMessage::createMethodCall(QString::fromLatin1(portalService), QString::fromLatin1(portalPath),
                                       QString::fromLatin1(settingsInterface), QStringLiteral("Read"));
    read << QString::fromLatin1(appearanceGroup) << QString::fromLatin1(colorSchemeKey);
    return read;
}

void DesktopSystemAppearance::setPortalScheme(int scheme) {
    const bool before = prefersDark();
    m_portalScheme = scheme;
    if (prefersDark() != before) {
        emit changed();
    }
}

} // namespace vesko
