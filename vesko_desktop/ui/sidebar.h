#pragma once

#include "vesko_desktop/agent/agent_state.h"
#include "vesko_desktop/ui/controls/icons.h"
#include "vesko_desktop/ui/controls/pressable.h"
#include "vesko_desktop/ui/profile_list.h"

#include <QWidget>
#include <functional>
#include <optional>

namespace vesko {

class Attention;
class Dot;
class IconView;
class TextLabel;
class VIconButton;

// The main pages, in this order.
enum class Section { profile, browsers, activity, settings };

QString sectionName(Section section);

// One clickable line of the sidebar: an optional icon, the title with an optional subtitle, and an
// optional trailing control. Announced as a button with its selected state.
class SidebarRow : public Pressable {
    Q_OBJECT

public:
    explicit SidebarRow(QWidget* parent = nullptr);

    void setTitle(const QString& title);
    // Empty hides the subtitle.
    void setSubtitle(const QString& subtitle);
    void setIcon(std::optional<Icon> icon);
    void setSelected(bool selected);
    // Takes ownership; the control it replaces is deleted.
    void setTrailing(QWidget* trailing);

    QString title() const;
    QString subtitle() const;
    bool isSelected() const { return m_selected; }
    TextLabel* titleLabel() const { return m_title; }
    QWidget* trailing() const { return m_trailing; }

    QString accessibleText() const override;
    std::optional<bool> accessibleChecked() const override { return m_selected; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    IconView* m_icon;
    TextLabel* m_title;
    TextLabel* m_subtitle;
    QWidget* m_trailing = nullptr;
    class QHBoxLayout* m_layout;
    bool m_selected = false;
};

// The one-line summary of protection at the top of the sidebar, with the running profiles below it.
class ProtectionStatus : public QWidget {
    Q_OBJECT

public:
    explicit ProtectionStatus(QWidget* parent = nullptr);

    void setInput(const AgentState* state, bool connected, bool connectionError);

    QString headline() const;
    QString detail() const;
    // The sign's colour; the sign is a warning triangle when `attention()`, else a dot.
    ColorRole signColor() const { return m_color; }
    bool attention() const { return m_attention; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // Gives the running profiles the lines the headline leaves of the block's three.
    void shareLines();

    Dot* m_dot;
    Attention* m_warning;
    TextLabel* m_headline;
    TextLabel* m_detail;
    ColorRole m_color = ColorRole::textTertiary;
    bool m_attention = false;
};

// Everything the sidebar shows and does; the shell fills it on every refresh.
struct SidebarInput {
    const AgentState* state = nullptr; // null before the first state
    bool connected = false;
    bool connectionError = false;
    Section section = Section::profile;
    std::optional<QString> selectedProfile = {};
    std::function<void(const QString&)> openProfile = {};
    std::function<void(Section)> openSection = {};
    std::function<void()> newProfile = {};                        // none while disconnected
    std::function<void(const QString&, bool)> toggleProfile = {}; // none while disconnected
};

// The left column of the main window: the protection summary, the profiles with their switches, and
// the ways to the browsers, activity and settings pages. It holds no state of its own; it keeps the last
// state it listed, so that a profile whose summary is unchanged keeps its row's texts.
//
// Reached by objectName: "protectionStatus", "newProfile", "profileList", "browsersRow" (with
// "browsersAttention"), "activityRow", "settingsRow".
class Sidebar : public QWidget {
    Q_OBJECT

public:
    static constexpr int sidebarWidth = 240;

    explicit Sidebar(QWidget* parent = nullptr);

    void setInput(SidebarInput input);

    ProfileList* profiles() const { return m_profiles; }
    ProtectionStatus* status() const { return m_status; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refreshProfiles();
    void refreshSections();

    SidebarInput m_input;
    // The state the rows were last made from, and those rows in its order (before repeated ids are
    // dropped); none after a state without a readable profile list.
    std::optional<AgentState> m_listedState;
    std::vector<ProfileListItem> m_listedItems;
    ProtectionStatus* m_status;
    VIconButton* m_plus;
    ProfileList* m_profiles;
    SidebarRow* m_browsers;
    Attention* m_browsersSign;
    TextLabel* m_browsersCount;
    SidebarRow* m_activity;
    SidebarRow* m_settings;
};

} // namespace vesko
