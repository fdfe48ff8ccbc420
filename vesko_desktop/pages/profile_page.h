#pragma once

#include "vesko_desktop/agent/agent_controller.h"
#include "vesko_desktop/agent/agent_state.h"
#include "vesko_desktop/pages/profile_header.h"
#include "vesko_desktop/ui/controls/keyed_rows.h"
#include "vesko_desktop/ui/controls/page.h"
#include "vesko_desktop/ui/schedule_editor.h"

#include <QPointer>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <set>

class QVBoxLayout;

namespace vesko {

class CoalescedRefresh;
class ProfilePatch;
class Group;
class GroupRow;
class InertVeil;
class LockMenu;
class MoreMenu;
class NetworkRow;
class SiteList;
class StatusLine;
class TextField;
class TextLabel;
class VButton;
class VSwitch;
class WeekPreview;
template <typename T>
class Segmented;

// Where one blocking profile is edited: its name, networks and their filters, the global filters, the
// blocked websites and the schedule; from the header it is locked, duplicated and deleted. The page
// holds no copy of the profile: it reads the controller's latest state on every refresh and sends every
// change as a request at once. A locked profile, and every profile while there is no connection, is
// shown read-only.
//
// Controls tests and the gallery reach by objectName: "profileName", "lockMenu", "moreMenu",
// "statusLine", "profileBody", "network-{id}" with "mode-{id}", "globalAds", "globalAppBanners",
// "globalGrayscale", "siteList", "add-website", "addSite", "siteError", "profileScheduleKind",
// "editSchedule", "weekPreview".
class ProfilePage : public VPage {
    Q_OBJECT

public:
    // The page is about one profile for its whole life: another profile gets a fresh page.
    ProfilePage(AgentController* controller, QString profileId, QWidget* parent = nullptr);
    ~ProfilePage() override;

    // What the owner decides: how to show another profile (the copy made by "Duplicate"), and
    // whether the name is focused and selected when the page is first shown (a profile just made).
    void setOnShowProfile(std::function<void(const QString&)> onShowProfile);
    void focusNameWhenShown();

    const QString& profileId() const { return m_profileId; }
    bool isReadOnly() const { return m_readOnly; }

    // The message under the websites group, if any.
    std::optional<QString> siteError() const { return m_siteError; }

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildHeader();
    void buildNetworks(QVBoxLayout* body);
    void buildGlobalFilters(QVBoxLayout* body);
    void buildSites(QVBoxLayout* body);
    void buildSchedule(QVBoxLayout* body);
    std::optional<ProfileView> view() const;
    void refresh();
    void refreshHeader(const ProfileView& view, const AgentState& state);
    void refreshNetworks(const Profile& profile, const AgentState& state);
    void refreshGlobalFilters(const Profile& profile, const AgentState& state);
    void refreshSites(const Profile& profile);
    void refreshSchedule(const Profile& profile, const AgentState& state);
    void setConnected(bool connected);
    void setReadOnly(bool readOnly);

    // The page's one write path for profile fields.
    void update(const ProfilePatch& patch);
    void commitName();
    void chooseMode(const QString& networkId, NetworkMode mode);
    void toggleNetwork(const QString& networkId);
    void changeFilter(const QString& networkId, const QString& filterId, bool value);
    bool isGlobalFilterActive(const Profile& profile, const AgentState& state, const std::string& id) const;
    void setGlobalFilter(const std::string& id, bool value);
    void addSite();
    void removeSite(const QString& domain);
    void setSiteError(std::optional<QString> error);
    void chooseScheduleKind(bool scheduled);
    void editSchedule(const Schedule& initial);
    void scheduleChosen(const ScheduleChoice& choice);
    void lock(LockLength length);
    void duplicate();
    void remove();

    static QCoro::Task<> runAddSite(QPointer<ProfilePage> page, QCoro::Task<std::optional<QString>> pending,
                                    QString typed);
    static QCoro::Task<> runEditor(QPointer<ProfilePage> page, QDateTime now,
                                   std::vector<OtherSchedule> others, QString name, Schedule initial);
    static QCoro::Task<> runLock(QPointer<ProfilePage> page, QPointer<AgentController> controller, QString id,
                                 QString title, QString message, std::optional<std::int64_t> minutes,
                                 bool untilScheduleEnds);
    static QCoro::Task<> runDelete(QPointer<ProfilePage> page, QPointer<AgentController> controller,
                                   QString id, QString title);

    QPointer<AgentController> m_controller;
    QString m_profileId;
    std::function<void(const QString&)> m_onShowProfile;
    bool m_focusNameOnOpen = false;
    bool m_shown = false;
    bool m_readOnly = false;
    QDateTime m_headerNow;
    std::set<QString> m_expandedNetworks;
    // The profile entry and the catalogue of networks the network and filter rows were made from;
    // cleared whenever the page asks for a change or a row is opened, so that the next refresh
    // remakes them (a refused change shows the stored values again).
    std::optional<ParsedJson> m_rowsProfile;
    std::optional<ParsedJson> m_rowsNetworks;
    std::optional<QString> m_siteError;
    CoalescedRefresh* m_refresh;

    TextField* m_name;
    LockMenu* m_lockMenu;
    MoreMenu* m_moreMenu;
    StatusLine* m_status;

    QWidget* m_body;
    InertVeil* m_veil;
    Group* m_networksGroup;
    std::unique_ptr<KeyedRows<QString, NetworkRow>> m_networkRows;
    VSwitch* m_blockAds;
    VSwitch* m_appBanners;
    VSwitch* m_grayscale;
    Group* m_sitesGroup;
    SiteList* m_siteList;
    TextField* m_siteField;
    VButton* m_addSite;
    QWidget* m_siteErrorLine;
    TextLabel* m_siteErrorText;
    GroupRow* m_scheduleRow;
    Segmented<bool>* m_scheduleKind;
    QWidget* m_schedulePanel;
    VButton* m_editSchedule;
    WeekPreview* m_weekPreview;
};

} // namespace vesko
