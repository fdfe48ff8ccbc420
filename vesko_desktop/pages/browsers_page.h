#pragma once

#include "vesko_desktop/agent/agent_controller.h"
#include "vesko_desktop/agent/agent_state.h"
#include "vesko_desktop/theme.h"
#include "vesko_desktop/ui/controls/group.h"
#include "vesko_desktop/ui/controls/keyed_rows.h"
#include "vesko_desktop/ui/controls/page.h"

#include <QDateTime>
#include <QPointer>
#include <functional>
#include <memory>
#include <vector>

namespace vesko {

class Attention;
class CoalescedRefresh;
class Dot;
class NowBuilder;
class System;
class VButton;
class VSwitch;
template <typename T>
class VDropdown;

// The browsers the page lists: those installed, running or connected, the ones that need Vesko first and
// otherwise in the state's order. An entry whose texts cannot be read is left out (and logged).
std::vector<BrowserView> shownBrowsers(const AgentState& state);
// The shown browsers that are supported and installed and whose registration file the agent reports
// missing: the ones the "Connect" row names.
std::vector<BrowserView> unconnectedBrowsers(const std::vector<BrowserView>& shown);

ColorRole browserStatusColor(BrowserStatus status);
// The status line of a browser row, with ", closes in {countdown}" while the agent counts down.
QString browserStatusText(const BrowserView& browser, const QDateTime& now);

enum class BrowserAction { addExtension, closeNow, privateWindowSetup };
// The trailing buttons of a browser row, left to right.
std::vector<BrowserAction> browserActions(const BrowserView& browser);

// One browser: its status sign, name, status text and buttons. Buttons: "browserAdd", "browserClose",
// "browserPrivate"; the status text is "rowSubtitle".
class BrowserRow : public GroupRow {
    Q_OBJECT

public:
    struct Actions {
        std::function<void(const BrowserView&)> add;   // "Add extension…" and "Private window setup"
        std::function<void(const BrowserView&)> close; // "Close now"
    };

    explicit BrowserRow(Actions actions, QWidget* parent = nullptr);

    // Its buttons are disabled while there is no connection.
    void setBrowser(const BrowserView& browser, const QDateTime& now, bool connected);

private:
    Actions m_actions;
    std::optional<BrowserView> m_browser;
    Dot* m_dot;
    Attention* m_attention;
    VButton* m_add;
    VButton* m_close;
    VButton* m_private;
};

// The browsers page: every browser the agent knows that is installed, running or connected, with its
// protection status and a live countdown, the two guard settings and the setup guide. It reads its
// controller's latest state on every refresh and sends every change as a request; while there is no
// connection it ignores pointer input and its agent controls are disabled.
//
// Reached by objectName: "browserList", "browser-{id}", "noBrowsers", "connectRow" with "connectBrowsers",
// "graceDropdown", "blockUnsupported", "strictNote", "setupGuide".
class BrowsersPage : public VPage {
    Q_OBJECT

public:
    BrowsersPage(AgentController* controller, System* system, QWidget* parent = nullptr);
    ~BrowsersPage() override;

    // The once-a-second rebuild of the list; it runs only while a shown browser has a deadline.
    NowBuilder* nowBuilder() const { return m_now; }

private:
    void refresh();
    void refreshRows();
    void setGrace(int minutes);

    QPointer<AgentController> m_controller;
    System* m_system;
    CoalescedRefresh* m_refresh;
    NowBuilder* m_now;
    Group* m_list;
    GroupRow* m_noBrowsers;
    std::unique_ptr<KeyedRows<QString, BrowserRow>> m_rows;
    QWidget* m_connectGap;
    Group* m_connectGroup;
    GroupRow* m_connectRow;
    VButton* m_connect;
    VDropdown<int>* m_grace;
    VSwitch* m_blockUnsupported;
    QWidget* m_strictNote;
};

} // namespace vesko
