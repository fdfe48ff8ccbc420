/*
 * Shows a desktop notification over D-Bus for browsers running without the extension, and takes it
 * back when the warning no longer applies. update compares the browsers' entries with m_notices,
 * where one notice per browser is kept, and calls show or withdraw for the differences. The
 * notification's id arrives later, in an asynchronous reply, so a notice can exist for a while
 * without one.
 */
#include "browser_warnings.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>
#include <set>

namespace vesko::agent {

namespace {

const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString objectPath = QStringLiteral("/org/freedesktop/Notifications");
const QString interface = QStringLiteral("org.freedesktop.Notifications");

} // namespace

// Rounds down to whole seconds and doesn't turn minutes into hours: 299'999 gives "4:59",
// 3'900'000 gives "65:00", and a moment already past gives "0:00".
QString countdownText(std::int64_t milliseconds) {
    const std::int64_t seconds = milliseconds < 0 ? 0 : milliseconds / 1000;
    return QString::number(seconds / 60) + QLatin1Char(':') +
           QStringLiteral("%1").arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

BrowserWarnings::~BrowserWarnings() {
    for (auto& [browser, notice] : m_notices) {
        withdraw(notice);
    }
}

// The log flag is shared with the failed reply in show, so at most one of the two messages is
// logged, once per object.
bool BrowserWarnings::busReady() {
    if (QDBusConnection::sessionBus().isConnected()) {
        return true;
    }
    if (!m_unavailableLogged) {
        m_unavailableLogged = true;
        qInfo("No session bus: browsers running without the extension are not announced on the desktop.");
    }
    return false;
}

// Needs the complete list each time: a browser missing from it is treated like one that is fine,
// and its notice is withdrawn.
void BrowserWarnings::update(const Json& browsers, bool appConnected, std::int64_t now) {
    std::set<std::string> warned;
    for (const Json& entry : browsers) {
        const std::string status = entry.value("status", "");
        if (status != "needsExtension" && status != "closing") {
            continue;
        }
        const std::string id = entry.value("id", "");
        const std::optional<std::int64_t> deadline =
            entry.contains("deadline") ? std::optional(entry["deadline"].get<std::int64_t>()) : std::nullopt;
        const auto known = m_notices.find(id);
        // The deadline tells episodes apart. A changed grace setting moves it too, so the warning
        // is then replaced by one with the new time.
        if (known != m_notices.end() && known->second.deadline != deadline) {
            withdraw(known->second); // a new episode
            m_notices.erase(known);
        }
        // An existing notice stays when the app connects or the closing step begins; those two
        // only prevent a new one.
        if (m_notices.count(id) > 0) {
            warned.insert(id);
        } else if (!appConnected && status == "needsExtension") {
            show(id, entry.value("name", id), deadline, now);
            warned.insert(id);
        }
    }
    for (auto notice = m_notices.begin(); notice != m_notices.end();) {
        if (warned.count(notice->first) == 0) {
            withdraw(notice->second);
            notice = m_notices.erase(notice);
        } else {
            ++notice;
        }
    }
}

void BrowserWarnings::show(const std::string& browser, const std::string& name,
                           std::optional<std::int64_t> deadline, std::int64_t now) {
    // Recorded before the bus is checked, so without a bus the episode still counts as announced
    // and isn't tried again on every update.
    Notice& notice = m_notices[browser];
    notice.deadline = deadline;
    if (!busReady()) {
        return;
    }
    const QString browserName = QString::fromStdString(name);
    const QString body = deadline ? QStringLiteral("Vesko closes it in %1. Open Vesko to add the extension.")
                                        .arg(countdownText(*deadline - now))
                                  : QStringLiteral("Open Vesko to add the extension.");
    QDBusMessage call =
        QDBusMessage::createMethodCall(service, objectPath, interface, QStringLiteral("Notify"));
    // The order and types are those of Notify: 0u replaces no earlier notification and must be
    // unsigned, and -1 leaves the display time to the service.
    call << QStringLiteral("Vesko") << 0u << QString()
         << QStringLiteral("%1 is running without Vesko").arg(browserName) << body << QStringList()
         << QVariantMap() << -1;
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, browser, deadline](QDBusPendingCallWatcher* done) {
                done->deleteLater();
                const QDBusPendingReply<std::uint32_t> reply = *done;
                if (reply.isError()) {
                    if (!m_unavailableLogged) {
                        m_unavailableLogged = true;
                        qInfo("The desktop's notification service did not take the warning (%s).",
                              qUtf8Printable(reply.error().message()));
                    }
                    return;
                }
                // Looked up again by name, because update may have erased or replaced the notice
                // while the call was under way.
                const auto notice = m_notices.find(browser);
                if (notice == m_notices.end() || notice->second.deadline != deadline) {
                    // The episode ended while the service answered.
                    Notice ended;
                    ended.id = reply.value();
                    withdraw(ended);
                    return;
                }
                notice->second.id = reply.value();
            });
}

void BrowserWarnings::withdraw(Notice& notice) {
    // A notice without an id was not shown or still awaits its reply; in the second case the reply
    // handler closes it.
    if (!notice.id || !QDBusConnection::sessionBus().isConnected()) {
        return;
    }
    QDBusMessage call =
        QDBusMessage::createMethodCall(service, objectPath, interface, QStringLiteral("CloseNotification"));
    call << *notice.id;
    QDBusConnection::sessionBus().asyncCall(call);
    // Cleared so that a second withdraw of the same notice sends nothing.
    notice.id.reset();
}

} // namespace vesko::agent
