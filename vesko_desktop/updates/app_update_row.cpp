/*
 * Shows the package version and runs an update check on request. refresh() derives the button's
 * text and action from m_checking, and check() flips that flag around its wait, calling refresh()
 * each time. The row can be destroyed during that wait, so the coroutine reaches it through a
 * guarded pointer.
 */
#include "app_update_row.h"

#include "vesko_desktop/ui/controls/controls.h"
#include "vesko_desktop/ui/message_bar.h"
#include "vesko_desktop/updates/desktop_updates.h"

namespace vesko {

namespace {

QString resultMessage(UpdateCheckResult result) {
    switch (result) {
    case UpdateCheckResult::available:
        return QStringLiteral("An update is available. Use the banner to install it.");
    case UpdateCheckResult::current:
        return QStringLiteral("Vesko is up to date.");
    case UpdateCheckResult::unavailable:
        return QStringLiteral("Update checking is unavailable for this installation right now.");
    // Leaves the switch so that the failure text is also the return for a value outside the
    // enumeration.
    case UpdateCheckResult::failed:
        break;
    }
    return QStringLiteral("Could not check for updates. Try again.");
}

} // namespace

AppUpdateRow::AppUpdateRow(DesktopUpdates* updates, std::optional<PackageInfo> package, QWidget* parent)
    : GroupRow(QStringLiteral("Vesko app"), QString(), parent)
    , m_updates(updates)
    , m_hasService(updates != nullptr)
    , m_button(new VButton(QString(), ButtonKind::secondary)) {
    setObjectName(QStringLiteral("appUpdateRow"));
    m_button->setObjectName(QStringLiteral("checkForUpdates"));
    // The package information is read from the host's registration, which has it at once.
    setSubtitle(package && !package->version.isEmpty() ? package->version
                                                       : QStringLiteral("Version unavailable"));
    setTrailing(m_button);
    refresh();
}

void AppUpdateRow::refresh() {
    m_button->setText(m_checking ? QStringLiteral("Checking…") : QStringLiteral("Check for updates"));
    // An empty action while a check runs keeps a second click from starting another.
    if (m_hasService && !m_checking) {
        m_button->setAction([this] { check(this); });
    } else {
        m_button->setAction({});
    }
}

QCoro::Task<> AppUpdateRow::check(QPointer<AppUpdateRow> row) {
    row->m_checking = true;
    row->refresh();
    UpdateCheckResult result = UpdateCheckResult::unavailable;
    // The service may have been destroyed since the row was built, although m_hasService still
    // says true; the result then stays unavailable.
    if (QPointer<DesktopUpdates> updates = row->m_updates) {
        result = co_await updates->checkForUpdates();
    }
    if (!row) {
        co_return;
    }
    row->m_checking = false;
    row->refresh();
    if (row->isVisible()) {
        showMessage(row, resultMessage(result));
    }
}

} // namespace vesko
