#pragma once

#include "vesko_desktop/platform/plugin_registry.h"
#include "vesko_desktop/ui/controls/group.h"

#include <QPointer>
#include <optional>
#include <qcoro/qcorotask.h>

namespace vesko {

class DesktopUpdates;
class VButton;

// The "Vesko app" row of the settings page's "Updates" group: the running version, and "Check for
// updates", which runs one check and tells its result in a message bar.
//
// Reached by objectName: "appUpdateRow", "checkForUpdates".
class AppUpdateRow : public GroupRow {
    Q_OBJECT

public:
    // `updates` is none when the build has no update service; `package` none when it cannot be read.
    AppUpdateRow(DesktopUpdates* updates, std::optional<PackageInfo> package, QWidget* parent = nullptr);

    bool isChecking() const { return m_checking; }

private:
    void refresh();
    static QCoro::Task<> check(QPointer<AppUpdateRow> row);

    QPointer<DesktopUpdates> m_updates;
    bool m_hasService;
    VButton* m_button;
    bool m_checking = false;
};

} // namespace vesko
