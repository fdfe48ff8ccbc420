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

// The palette the platform handed the app, taken before the app's own theme replaces it.
bool paletteIsDark() {
    const QColor window = QGuiApplication::palette().color(QPalette::Window);
    return window.lightness() < 128;
}

class DesktopSystemAppearance final : public SystemAppearance {
    Q_OBJECT

public:
    explicit DesktopSystemAppearance(QObject* parent)
        : SystemAppearance(parent)
        , m_paletteDark(paletteIsDark()) {
#ifdef Q_OS_LINUX
        watchPortal();
#endif
    }

    bool prefersDark() const override {
        switch (m_portalScheme) {
        case 1:
            return true;
        case 2:
            return false;
        default:
            return m_paletteDark;
        }
    }

private slots:
    void onSettingChanged(const QString& group, const QString& key, const QDBusVariant& value) {
        if (group == QLatin1String(kGroup) && key == QLatin1String(kKey)) {
            setPortalScheme(unwrap(value.variant()));
        }
    }

private:
    static constexpr const char* kService = "org.freedesktop.portal.Desktop";
    static constexpr const char* kPath = "/org/freedesktop/portal/desktop";
    static constexpr const char* kInterface = "org.freedesktop.portal.Settings";
    static constexpr const char* kGroup = "org.freedesktop.appearance";
    static constexpr const char* kKey = "color-scheme";

    // The portal's Read wraps the value in one or two variants depending on its version.
    static int unwrap(QVariant value) {
        while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>()) {
            value = qvariant_cast<QDBusVariant>(value).variant();
        }
        bool ok = false;
        const uint scheme = value.toUInt(&ok);
        return ok && scheme <= 2 ? static_cast<int>(scheme) : 0;
    }

    void watchPortal() {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected()) {
            return;
        }
        bus.connect(QString::fromLatin1(kService), QString::fromLatin1(kPath),
                    QString::fromLatin1(kInterface), QStringLiteral("SettingChanged"), this,
                    SLOT(onSettingChanged(QString, QString, QDBusVariant)));
        // Asked without waiting: until the answer comes the palette decides.
        QDBusMessage read =
            QDBusMessage::createMethodCall(QString::fromLatin1(kService), QString::fromLatin1(kPath),
                                           QString::fromLatin1(kInterface), QStringLiteral("Read"));
        read << QString::fromLatin1(kGroup) << QString::fromLatin1(kKey);
        auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(read), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
            const QDBusPendingReply<QDBusVariant> reply = *call;
            if (!reply.isError()) {
                setPortalScheme(unwrap(reply.value().variant()));
            }
            call->deleteLater();
        });
    }

    void setPortalScheme(int scheme) {
        const bool before = prefersDark();
        m_portalScheme = scheme;
        if (prefersDark() != before) {
            emit changed();
        }
    }

private:
    bool m_paletteDark;
    int m_portalScheme = 0;
};

} // namespace

std::unique_ptr<SystemAppearance> createSystemAppearance() {
    return std::make_unique<DesktopSystemAppearance>(nullptr);
}

} // namespace vesko

#include "system_appearance.moc"
