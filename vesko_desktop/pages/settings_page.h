#pragma once

#include "vesko_core/settings.h"
#include "vesko_desktop/shell_inputs.h"
#include "vesko_desktop/ui/controls/page.h"

#include <QPointer>
#include <optional>
#include <qcoro/qcorotask.h>

class QLabel;

namespace vesko {

class AccountSession;
class AgentController;
class CoalescedRefresh;
class Group;
class GroupRow;
class SectionLabel;
class System;
class VButton;
template <typename T>
class Segmented;
template <typename T>
class VDropdown;

// The app-wide choices and the maintenance actions: appearance, filter-rule updates, the blocked-website
// screen, the background agent, the account and the data folder. It reads the controller's latest
// state and the session on every refresh.
//
// Reached by objectName: "themeChoice", "rulesRow", "refreshRules", "blockScreenStyle", "agentRow",
// "restartAgent", "accountSection", "accountRow", "signOut", "dataFolderPath", "openFolder".
class SettingsPage : public VPage {
    Q_OBJECT

public:
    explicit SettingsPage(ShellInputs inputs, QWidget* parent = nullptr);
    ~SettingsPage() override;

    void setThemeMode(ThemeMode mode);

private:
    void refresh();
    void refreshRules();
    void signOut();

    static QCoro::Task<> runRefreshRules(QPointer<SettingsPage> page, QPointer<AgentController> controller);
    static QCoro::Task<> openFolder(System* system, QString path);
    static QCoro::Task<> runSignOut(QPointer<SettingsPage> page, QPointer<AccountSession> session);

    ShellInputs m_inputs;
    QPointer<AgentController> m_controller;
    QPointer<AccountSession> m_session;
    CoalescedRefresh* m_refresh;
    Segmented<ThemeMode>* m_theme;
    GroupRow* m_rules;
    VButton* m_refreshRules;
    VDropdown<BlockScreenStyle>* m_blockScreen;
    GroupRow* m_agent;
    VButton* m_restart;
    SectionLabel* m_accountLabel;
    Group* m_accountGroup;
    GroupRow* m_account;
};

} // namespace vesko
