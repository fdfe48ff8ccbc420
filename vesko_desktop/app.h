#pragma once

#include "vesko_desktop/agent/agent_state.h"
#include "vesko_desktop/dismissed_episodes_file.h"
#include "vesko_desktop/shell_inputs.h"
#include "vesko_desktop/shell_plan.h"
#include "vesko_desktop/theme.h"
#include "vesko_desktop/ui/sidebar.h"

#include <QPointer>
#include <QWidget>
#include <optional>
#include <set>

class QMenuBar;
class QAction;

namespace vesko {

class AgentController;
class BrowserOverlays;
class CoalescedRefresh;
class ConnectionBar;
class OverlayHost;
class SettingsPage;
class ActivityPage;

// The main window's content while someone is signed in: the sidebar beside the page area, the native
// menus and their shortcuts, the connecting bar while the agent cannot be reached, and the sheets over
// the page area for browsers without the extension. It keeps which page is open, which profile is
// selected, the profile it created last and the prompts the user answered; all of that survives every
// state and reconnection.
//
// Reached by objectName: "sidebar", "pageArea", "titleStrip", "connectionBar" (with "connectionError"),
// "connectingPage", "noProfilesPage", and the pages' own names.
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
    // The browser prompt and the pending-setup overlay over the page area.
    BrowserOverlays* browserOverlays() const { return m_overlays; }

    // Refreshes now if something changed since the last refresh.
    void flush();

signals:
    void screenNameChanged(const QString& name);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildMenus();
    // The shell's own commands rest while a dialog covers the window.
    void followWindowLayers();
    void showAbout();
    void refresh();
    void refreshPage(const AgentState* state);
    void replacePage(QString key, QWidget* page);

    void setSection(Section section);
    void showSection(Section section);
    // The settings command: as a new profile opens with its name to type, the page it opens takes the
    // focus from wherever the command was given, so the keys go on there.
    void openSettings();
    void showProfile(const QString& id);
    void newProfile();
    void toggleProfile(const QString& id, bool enabled);
    void closePromptBrowser(const BrowserView& browser);
    void dismissPrompt(const BrowserView& browser);
    void dismissSetup();
    // Remembers the episode as dismissed, in this run and in the data directory.
    void dismissEpisode(const QString& episode);
    void saveDismissed() const;

    ShellInputs m_inputs;
    QPointer<AgentController> m_controller;
    CoalescedRefresh* m_refresh;

    Section m_section = Section::profile;
    std::optional<QString> m_selected;
    std::optional<QString> m_created;
    std::set<QString> m_dismissed;
    // Where the dismissed episodes outlive the run; none without a data directory.
    std::optional<DismissedEpisodesFile> m_dismissedFile;
    // The latest state as the sidebar counts it: a browser closed in a dismissed episode needs nothing.
    std::optional<AgentState> m_sidebarState;
    bool m_setupDismissed = false;
    ShellPlan m_plan;
    bool m_focusedOnce = false;

    QMenuBar* m_menuBar;
    QAction* m_settingsAction = nullptr;
    QAction* m_newProfileAction = nullptr;
    QPointer<OverlayHost> m_host;
    Sidebar* m_sidebar;
    QWidget* m_pageArea;
    QWidget* m_strip;
    ConnectionBar* m_bar;
    class QVBoxLayout* m_pageSlot;
    QPointer<QWidget> m_page;
    QString m_pageKey;
    BrowserOverlays* m_overlays;
};

} // namespace vesko
