#pragma once

#include "vesko_core/paths.h"
#include "vesko_desktop/agent/agent_state.h"
#include "vesko_desktop/shell_plan.h"
#include "vesko_desktop/theme.h"
#include "vesko_desktop/ui/overlays.h"
#include "vesko_desktop/ui/sidebar.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>
#include <set>

class QMenuBar;
class QAction;

namespace vesko {

class AccountSession;
class AgentController;
class CoalescedRefresh;
class ConnectionBar;
class SettingsPage;
class ActivityPage;

// What the browser prompt is built from: the browser, the state it was read from, and the shell's two
// answers to it.
struct PromptSheet {
    BrowserView browser;
    AgentState state;
    std::function<void()> close = {};   // the prompt is hidden at once and the browser closed
    std::function<void()> dismiss = {}; // the prompt is hidden for the rest of its episode
};

// What the pending-setup sheet is built from.
struct SetupSheet {
    std::vector<BrowserView> browsers;
    std::function<void()> dismiss = {}; // hidden for the life of the shell
};

// The sheets that cover the page area for browsers. The shell decides when each shows; these build
// them. A prompt is created afresh for each warning episode and updated with later states of the same
// episode; absent functions show nothing.
struct BrowserSheets {
    std::function<QWidget*(const PromptSheet&)> createPrompt = {};
    std::function<void(QWidget*, const PromptSheet&)> updatePrompt = {};
    std::function<QWidget*(const SetupSheet&)> createSetup = {};
    std::function<void(QWidget*, const SetupSheet&)> updateSetup = {};
};

// What the root hands to the shell.
struct ShellInputs {
    AgentController* controller = nullptr;
    AgentPaths paths = {};
    AccountSession* session = nullptr;
    ThemeMode themeMode = ThemeMode::light;
    std::function<void(ThemeMode)> setThemeMode = {};
    // Opens a folder in the system's file manager.
    std::function<void(const QString&)> openFolder = {};
    // The settings page's app-update row; none when the build has no updates.
    std::function<QWidget*()> appUpdateRow = {};
    // The browsers page for the controller.
    std::function<QWidget*(AgentController*)> browsersPage = {};
    BrowserSheets sheets = {};
};

// The main window's content while someone is signed in: the sidebar beside the page area, the native
// menus and their shortcuts, the connecting bar while the agent cannot be reached, and the sheets over
// the page area for browsers without the extension. It keeps which page is open, which profile is
// selected, the profile it created last and the prompts the user answered; all of that survives every
// state and reconnection.
//
// Reached by objectName: "sidebar", "pageArea", "titleStrip", "connectionBar" (with "connectionError"),
// "connectingPage", "noProfilesPage", the sheets' contents "promptSheet" and "setupSheet", and the pages'
// own names.
class Shell : public QWidget {
    Q_OBJECT

public:
    explicit Shell(ShellInputs inputs, QWidget* parent = nullptr);
    ~Shell() override;

    // The root's theme mode changed.
    void setThemeMode(ThemeMode mode);

    Section section() const { return m_section; }
    const std::optional<QString>& selectedProfile() const { return m_selected; }
    const std::optional<QString>& createdProfile() const { return m_created; }
    const std::set<QString>& dismissedEpisodes() const { return m_dismissed; }
    // What the last refresh decided.
    const ShellPlan& plan() const { return m_plan; }
    // The name screen reporting uses: "desktop_" and the section's name.
    QString screenName() const;

    Sidebar* sidebar() const { return m_sidebar; }
    QWidget* pageArea() const { return m_pageArea; }
    QWidget* page() const { return m_page; }
    QMenuBar* menuBar() const { return m_menuBar; }
    // The page-area layers of the sheets showing now, if any.
    OverlayLayer* promptSheet() const { return m_prompt; }
    OverlayLayer* setupSheet() const { return m_setup; }

    // Refreshes now if something changed since the last refresh.
    void flush();

signals:
    void screenNameChanged(const QString& name);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildMenus();
    void showAbout();
    void refresh();
    void refreshPage(const AgentState* state);
    void refreshSheets(const AgentState* state);
    OverlayLayer* openSheet(QWidget* content, const QString& name);
    void closeSheet(QPointer<OverlayLayer>& sheet);
    void replacePage(QString key, QWidget* page);

    void setSection(Section section);
    void show(Section section);
    void showProfile(const QString& id);
    void newProfile();
    void toggleProfile(const QString& id, bool enabled);
    void closePromptBrowser(const QString& episode, const QString& browserId);
    void dismissPrompt(const QString& episode);
    void dismissSetup();

    ShellInputs m_inputs;
    QPointer<AgentController> m_controller;
    CoalescedRefresh* m_refresh;

    Section m_section = Section::profile;
    std::optional<QString> m_selected;
    std::optional<QString> m_created;
    std::set<QString> m_dismissed;
    bool m_setupDismissed = false;
    ShellPlan m_plan;
    bool m_focusedOnce = false;

    QMenuBar* m_menuBar;
    Sidebar* m_sidebar;
    QWidget* m_pageArea;
    QWidget* m_strip;
    ConnectionBar* m_bar;
    class QVBoxLayout* m_pageSlot;
    QPointer<QWidget> m_page;
    QString m_pageKey;
    QPointer<OverlayLayer> m_prompt;
    QString m_promptEpisode;
    QPointer<OverlayLayer> m_setup;
};

} // namespace vesko
