/*
 * Tests how the app learns the desktop's dark or light preference, over a real but private D-Bus
 * daemon. The fake portal sits on one connection and the code under test on another, so reads and
 * change signals cross the bus as they would on a desktop. Scheme 1 is expected to mean dark and 2
 * light. A test that needs the portal starts it and sets its scheme before the appearance is
 * followed; without a portal, the palette's answer must stand.
 */
#include "tests/support/log_capture.h"
#include "vesko_desktop/platform/system_appearance.h"
#include "vesko_desktop/theme.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>

namespace vesko {
namespace {

using namespace std::chrono_literals;

constexpr const char* kPortal = "org.freedesktop.portal.Desktop";
constexpr const char* kPath = "/org/freedesktop/portal/desktop";
constexpr const char* kSettings = "org.freedesktop.portal.Settings";

// A bus of its own, for this test only: no service files, so nothing is started on demand.
class PrivateBus {
public:
    // Writes a configuration that listens inside the temporary directory, starts the daemon and
    // reads the address it prints as its first line. If it does not start or prints nothing in
    // time, the address stays empty, which SetUp() reports.
    PrivateBus() {
        const QString config = m_dir.filePath(QStringLiteral("bus.conf"));
        QFile file(config);
        if (file.open(QIODevice::WriteOnly)) {
            file.write(QStringLiteral("<busconfig><type>session</type><listen>unix:dir=%1</listen>"
                                      "<auth>EXTERNAL</auth><policy context=\"default\">"
                                      "<allow send_destination=\"*\" eavesdrop=\"true\"/>"
                                      "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>")
                           .arg(m_dir.path())
                           .toUtf8());
        }
        file.close();
        // Without forking, the daemon stays the direct child of this QProcess, so the destructor
        // can end it.
        m_daemon.start(QStringLiteral("dbus-daemon"),
                       {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                        QStringLiteral("--print-address")});
        if (m_daemon.waitForStarted(5000) && m_daemon.waitForReadyRead(5000)) {
            m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
        }
    }
    // Waits for the daemon to exit before the members go. The directory is declared first and so
    // removed last, after the process that has its socket there.
    ~PrivateBus() {
        m_daemon.terminate();
        m_daemon.waitForFinished(5000);
    }

    QString address() const { return m_address; }
    // Each name gives a separate connection, so the portal and the app are two peers on the bus.
    // TearDown() closes them by the same names.
    QDBusConnection connect(const QString& name) const {
        return QDBusConnection::connectToBus(m_address, name);
    }

private:
    QTemporaryDir m_dir;
    QProcess m_daemon;
    QString m_address;
};

// The portal's Settings interface, answering from a thread of its own: the app waits for the first
// answer without running its event loop.
class FakePortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

public:
    // Atomic because the test's thread sets these while the portal's thread reads them.
    std::atomic<uint> scheme{0};
    std::atomic<int> answerAfterMs{0};

public slots:
    // As the portal's Read answers: the value in a variant of its own.
    QDBusVariant Read(const QString& group, const QString& key) {
        // The delay blocks only the portal's thread. The scheme is loaded after it, so the answer
        // carries the value set by then.
        QThread::msleep(static_cast<unsigned long>(answerAfterMs.load()));
        if (group == QLatin1String("org.freedesktop.appearance") && key == QLatin1String("color-scheme")) {
            return QDBusVariant(QVariant::fromValue(QDBusVariant(scheme.load())));
        }
        return QDBusVariant(QVariant::fromValue(QDBusVariant(QString())));
    }
};

class SystemAppearanceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(bus.address().isEmpty()) << "dbus-daemon did not start";
        // Moved while the thread is not yet running and before startPortal() registers the object,
        // so calls from the bus run on the portal's thread. On the test's thread they could not be
        // answered while follow() blocks it.
        portal.moveToThread(&portalThread);
        portalThread.start();
    }

    void TearDown() override {
        // Taken off the bus first so that no new call arrives, then the thread is stopped and
        // waited for. A QThread must not be destroyed while it is still running.
        portalBus.unregisterObject(QString::fromLatin1(kPath));
        portalThread.quit();
        portalThread.wait();
        // The connections close once no copy holds them.
        portalBus = QDBusConnection(QString());
        appBus = QDBusConnection(QString());
        // Qt keeps connections by name, and connectToBus() returns an existing one for a known
        // name. Without this, the next test would get connections to the daemon that has already
        // ended.
        QDBusConnection::disconnectFromBus(QStringLiteral("portal"));
        QDBusConnection::disconnectFromBus(QStringLiteral("app"));
    }

    void startPortal() {
        // The object is registered before the service name, so whoever sees the name can already
        // call it.
        ASSERT_TRUE(
            portalBus.registerObject(QString::fromLatin1(kPath), &portal, QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(portalBus.registerService(QString::fromLatin1(kPortal)));
    }

    // Sent from the connection that owns the portal's name, with the group, the key and the value
    // wrapped in a variant as arguments.
    void emitChange(const char* key, uint value) {
        QDBusMessage signal = QDBusMessage::createSignal(
            QString::fromLatin1(kPath), QString::fromLatin1(kSettings), QStringLiteral("SettingChanged"));
        signal << QStringLiteral("org.freedesktop.appearance") << QString::fromLatin1(key)
               << QVariant::fromValue(QDBusVariant(value));
        ASSERT_TRUE(portalBus.send(signal));
    }

    // Declared first because the two connections are opened from it, and so destroyed last.
    PrivateBus bus;
    QDBusConnection portalBus = bus.connect(QStringLiteral("portal"));
    QDBusConnection appBus = bus.connect(QStringLiteral("app"));
    FakePortal portal;
    QThread portalThread;
};

TEST_F(SystemAppearanceTest, TheDesktopsChangesAreFollowed) {
    startPortal();
    portal.scheme = 2;
    testing::LogCapture log;
    DesktopSystemAppearance appearance(appBus);
    appearance.follow();
    EXPECT_FALSE(appearance.prefersDark());
    EXPECT_EQ(log.linesStartingWith(QStringLiteral("System appearance")), QStringList());
    QSignalSpy changed(&appearance, &SystemAppearance::changed);

    // The portal would still answer 2 to a read, so the change to dark has to come from the value
    // in the signal.
    emitChange("color-scheme", 1);
    ASSERT_TRUE(changed.wait(3000));
    EXPECT_TRUE(appearance.prefersDark());

    emitChange("contrast", 2);
    emitChange("color-scheme", 1);
    // Messages from one sender arrive in order, so once this change is seen the two before it have
    // been handled as well. The count is 2: to dark earlier, to light now.
    emitChange("color-scheme", 2);
    ASSERT_TRUE(changed.wait(3000));
    EXPECT_EQ(changed.count(), 2) << "another key and the same scheme change nothing";
    EXPECT_FALSE(appearance.prefersDark());
}

TEST_F(SystemAppearanceTest, ADarkDesktopStartsDarkWithoutASwitch) {
    startPortal();
    portal.scheme = 1;
    DesktopSystemAppearance appearance(appBus);
    // No event loop runs between this line and the checks, so the dark result must be in place
    // when the constructor returns.
    ThemeController theme(&appearance, ThemeMode::system);
    EXPECT_EQ(theme.brightness(), Brightness::dark);
    EXPECT_EQ(theme.colors(), VeskoColors::dark()) << "at once, before any frame";
}

TEST_F(SystemAppearanceTest, ASlowPortalIsWaitedForBrieflyAndItsLateAnswerCounts) {
    startPortal();
    // The answer comes 300 ms after the limit, while follow() must return within 250 ms after it.
    // The later checks therefore start before the portal has answered.
    portal.answerAfterMs = static_cast<int>((DesktopSystemAppearance::readLimit + 300ms).count());
    DesktopSystemAppearance appearance(appBus);
    const bool paletteDark = appearance.prefersDark();
    // The palette depends on the machine running the test. Choosing the opposite scheme makes the
    // late answer a change on every machine.
    portal.scheme = paletteDark ? 2 : 1;
    QSignalSpy changed(&appearance, &SystemAppearance::changed);
    QElapsedTimer waited;
    waited.start();
    appearance.follow();
    EXPECT_LT(waited.elapsed(), (DesktopSystemAppearance::readLimit + 250ms).count());
    EXPECT_EQ(appearance.prefersDark(), paletteDark) << "the palette decides meanwhile";
    ASSERT_TRUE(changed.wait(5000));
    EXPECT_EQ(appearance.prefersDark(), !paletteDark);
}

TEST_F(SystemAppearanceTest, WithoutAPortalThePaletteDecides) {
    DesktopSystemAppearance appearance(appBus);
    const bool paletteDark = appearance.prefersDark();
    // Nobody owns the portal's name on this bus and no service file could start one, so the value
    // must stay what it was before the call.
    appearance.follow();
    EXPECT_EQ(appearance.prefersDark(), paletteDark);
}

} // namespace
} // namespace vesko

#include "system_appearance_test.moc"
