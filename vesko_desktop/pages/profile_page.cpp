/*
 * Shows one profile of the agent's state and sends the user's edits back as requests. Each
 * refresh() looks the profile up afresh and pushes its values into the header, network rows,
 * global switches, sites and schedule. It runs once at construction, then through a coalesced
 * refresh whenever the controller reports a change. Edits travel the other way: a handler compares
 * the choice with the stored profile, builds a ProfilePatch and passes it to the controller,
 * without writing the new value into the page's own data. Questions and editors run as coroutines
 * that outlive the call, so they hold the page through a QPointer and test it after waiting.
 */
#include "profile_page.h"

#include "network_row.h"
#include "profile_header.h"
#include "site_list.h"
#include "vesko_core/json_access.h"
#include "vesko_core/profile_patch.h"
#include "vesko_desktop/format.h"
#include "vesko_desktop/theme.h"
#include "vesko_desktop/ui/controls/buttons.h"
#include "vesko_desktop/ui/controls/coalesced_refresh.h"
#include "vesko_desktop/ui/controls/group.h"
#include "vesko_desktop/ui/controls/icons.h"
#include "vesko_desktop/ui/controls/inert_veil.h"
#include "vesko_desktop/ui/controls/segmented.h"
#include "vesko_desktop/ui/controls/switch.h"
#include "vesko_desktop/ui/controls/text_field.h"
#include "vesko_desktop/ui/controls/text_label.h"
#include "vesko_desktop/ui/dialogs.h"
#include "vesko_desktop/ui/message_bar.h"
#include "week_preview.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>
#include <QtDebug>
#include <algorithm>
#include <exception>
#include <iterator>

namespace vesko {

namespace {

// Filter ids as networks carry them. The ad switch has no id here because blocking ads is a field
// of the profile itself, not a filter of each network.
const std::string kAppPrompts = "app_prompts";
const std::string kGrayscale = "grayscale";

// Such filters belong to the page-wide switches, so refreshNetworks leaves them out of a network's
// own list and out of its count.
bool isGlobalFilterId(const std::string& id) {
    return id == kAppPrompts || id == kGrayscale;
}

// The profile as its level alone would have it: the same record without filter overrides.
Profile withoutOverrides(const Profile& profile) {
    // The fields are copied, so clearing the overrides leaves the caller's profile as it was.
    ProfileFields fields = profile.fields();
    fields.filters.clear();
    return Profile(std::move(fields));
}

// A filled circle with an exclamation mark, in `danger`.
class ErrorSign : public QWidget {
public:
    explicit ErrorSign(QWidget* parent)
        : QWidget(parent) {
        setFixedSize(14, 14);
    }

protected:
    // The mark is centred on x = 7 of the 14 pixel circle: the bar spans 6.1 to 7.9 and the point
    // 6.05 to 7.95. The bar's radius of 0.9 is half its width, which gives it round ends.
    void paintEvent(QPaintEvent*) override {
        const VeskoColors& colors = VeskoColors::of(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(colors.danger);
        painter.drawEllipse(QRectF(rect()));
        painter.setBrush(colors.surface);
        painter.drawRoundedRect(QRectF(6.1, 3, 1.8, 5.2), 0.9, 0.9);
        painter.drawEllipse(QRectF(6.05, 9.2, 1.9, 1.9));
    }
};

// The state's catalogue of networks; null when it has none.
ParsedJson networkCatalogue(const AgentState& state) {
    // The result shares the state's document instead of copying it, so holding on to it also holds
    // the document. That is why refresh() swaps in the newest one each time.
    const auto list = json::member(state.document().value(), "networks");
    return list ? state.document().sharing(*list) : ParsedJson();
}

// Appends the heading and then its group, so sections appear in the order in which they are built.
// Both widgets are created without a parent and get one through the layout.
SectionLabel* section(QVBoxLayout* layout, const QString& title, const QString& subtitle, QWidget* group) {
    auto* label = new SectionLabel(title, subtitle);
    layout->addWidget(label);
    layout->addWidget(group);
    return label;
}

} // namespace

// A null controller is accepted: view() then yields nothing and refresh() leaves the page inert.
// The sections are all built before the controller is watched and before the first refresh(),
// because refreshing dereferences their widgets without checking them.
ProfilePage::ProfilePage(AgentController* controller, QString profileId, QWidget* parent)
    : VPage(nullptr, parent)
    , m_controller(controller)
    , m_profileId(std::move(profileId))
    , m_refresh(new CoalescedRefresh(this, [this] { refresh(); })) {
    setObjectName(QStringLiteral("profilePage"));
    setTitle(buildHeader());
    m_body = new QWidget;
    m_body->setObjectName(QStringLiteral("profileBody"));
    auto* body = new QVBoxLayout(m_body);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    buildNetworks(body);
    buildGlobalFilters(body);
    buildSites(body);
    buildSchedule(body);
    // It covers the body alone. The header stays outside, so the lock and "More actions" menus can
    // still be used on a locked profile, and setReadOnly has to handle the name field separately.
    m_veil = new InertVeil(m_body, 0.55);
    addContent(m_body);

    if (m_controller) {
        m_refresh->watch(m_controller.data(), &AgentController::changed);
    }
    // Fills the page at once from the state at hand, without waiting for the controller's next
    // change.
    refresh();
}

// Read when duplicate() runs, so it can be set at any time before that. It is passed along with
// the request to create the copy.
void ProfilePage::setOnShowProfile(std::function<void(const QString&)> onShowProfile) {
    m_onShowProfile = std::move(onShowProfile);
}

// Must be called before the page is first shown: showEvent looks at the flag on the first showing
// and ignores it from then on.
void ProfilePage::focusNameWhenShown() {
    m_focusNameOnOpen = true;
}

// The name with the two menus, and the status line under it.
QWidget* ProfilePage::buildHeader() {
    auto* header = new QWidget;
    auto* headerLayout = new QVBoxLayout(header);
    headerLayout->setContentsMargins(0, 0, 0, 4);
    headerLayout->setSpacing(0);
    auto* nameRow = new QHBoxLayout;
    nameRow->setSpacing(0);
    m_name = new TextField(FieldLook::title, QStringLiteral("Profile name"), header);
    m_name->setObjectName(QStringLiteral("profileName"));
    // A line edit keeps 2 pixels before its text; taken back, the name lines up with the headings.
    m_name->setTextMargins(-2, 0, 0, 0);
    // Lets eventFilter see the field lose focus, which is the moment the name is committed.
    m_name->installEventFilter(this);
    // Enter ends the editing, which commits the name; the page keeps the focus, so the keyboard goes on
    // from here (Tab, the window's shortcuts, the page's scrolling keys).
    connect(m_name, &QLineEdit::returnPressed, this, [this] { setFocus(Qt::OtherFocusReason); });
    nameRow->addWidget(m_name, 1);
    nameRow->addSpacing(16);
    m_lockMenu = new LockMenu(header);
    nameRow->addWidget(m_lockMenu, 0, Qt::AlignVCenter);
    nameRow->addSpacing(8);
    m_moreMenu = new MoreMenu(header);
    nameRow->addWidget(m_moreMenu, 0, Qt::AlignVCenter);
    headerLayout->addLayout(nameRow);
    headerLayout->addSpacing(4);
    m_status = new StatusLine(header);
    headerLayout->addWidget(m_status);
    return header;
}

void ProfilePage::buildNetworks(QVBoxLayout* body) {
    m_networksGroup = new Group;
    m_networksGroup->setObjectName(QStringLiteral("networksGroup"));
    // Rows are keyed by network id, so a refresh can match a network with the row it already has.
    // The group stays empty until refreshNetworks runs.
    m_networkRows = std::make_unique<KeyedRows<QString, NetworkRow>>(m_networksGroup->rowLayout());
    section(body, QStringLiteral("Social networks"),
            QStringLiteral(
                "Filtered: eliminates distraction feeds and features. Blocked: stops the entire site."),
            m_networksGroup);
}

void ProfilePage::buildGlobalFilters(QVBoxLayout* body) {
    auto* global = new Group;
    // Makes a row with a switch at its end and returns the switch. `label` is what assistive tools
    // read and may be shorter than the visible title. The switches get no handler here;
    // refreshGlobalFilters sets their values and handlers.
    const auto globalRow = [global](const QString& title, const QString& subtitle, const QString& label,
                                    const QString& name) {
        auto* row = new GroupRow(title, subtitle);
        auto* toggle = new VSwitch;
        toggle->setObjectName(name);
        toggle->setAccessibleLabel(label);
        row->setTrailing(toggle);
        global->addRow(row);
        return toggle;
    };
    m_blockAds = globalRow(QStringLiteral("Block ads"), QStringLiteral("Hides ads and sponsored posts."),
                           QStringLiteral("Block ads"), QStringLiteral("globalAds"));
    m_appBanners = globalRow(QStringLiteral("Hide \"Open in App\" banners"),
                             QStringLiteral("Stops prompts asking to switch to mobile apps."),
                             QStringLiteral("Hide app banners"), QStringLiteral("globalAppBanners"));
    m_grayscale = globalRow(QStringLiteral("Grayscale"), QStringLiteral("Shows sites in black and white."),
                            QStringLiteral("Grayscale"), QStringLiteral("globalGrayscale"));
    section(body, QStringLiteral("Global filters"),
            QStringLiteral("Applies to all supported social networks."), global);
}

// The site rows, the add row and the error line under the group.
void ProfilePage::buildSites(QVBoxLayout* body) {
    m_sitesGroup = new Group;
    m_sitesGroup->setObjectName(QStringLiteral("sitesGroup"));
    // The whole list is a single row of the group, which keeps the add row below it however many
    // sites there are.
    m_siteList = new SiteList;
    m_siteList->setRemove([this](const QString& domain) { removeSite(domain); });
    m_sitesGroup->addRow(m_siteList);
    auto* addRow = new QWidget;
    addRow->setObjectName(QStringLiteral("addSiteRow"));
    addRow->setMinimumHeight(44);
    auto* addLayout = new QHBoxLayout(addRow);
    addLayout->setContentsMargins(0, 7, 0, 7);
    addLayout->setSpacing(0);
    addLayout->addWidget(new IconView(Icon::plus, 14, ColorRole::textSecondary), 0, Qt::AlignVCenter);
    addLayout->addSpacing(4);
    m_siteField = new TextField(FieldLook::bare,
                                QStringLiteral("Add a website, like reddit.com or news.ycombinator.com"));
    m_siteField->setObjectName(QStringLiteral("add-website"));
    m_siteField->setAccessibleName(QStringLiteral("Add a website"));
    connect(m_siteField, &QLineEdit::returnPressed, this, [this] { addSite(); });
    // Qt emits textEdited for the user's typing but not for clear() or setText(), so an error goes
    // away as soon as the text is corrected, while clearing the field from code doesn't come
    // through here.
    connect(m_siteField, &QLineEdit::textEdited, this, [this] {
        if (m_siteError) {
            setSiteError(std::nullopt);
        }
    });
    addLayout->addWidget(m_siteField, 1);
    addLayout->addSpacing(12);
    // Has no action yet; setConnected gives it one while there is a connection and a profile to
    // act on.
    m_addSite = new VButton(QStringLiteral("Add"), ButtonKind::secondary);
    m_addSite->setObjectName(QStringLiteral("addSite"));
    addLayout->addWidget(m_addSite, 0, Qt::AlignVCenter);
    m_sitesGroup->addRow(addRow);
    section(body, QStringLiteral("Blocked websites"),
            QStringLiteral("Website blocks apply while this profile runs."), m_sitesGroup);
    // Added to the body after the section, not to the group, so the message stands beneath the
    // group's frame. It takes no room while hidden.
    m_siteErrorLine = new QWidget;
    m_siteErrorLine->setObjectName(QStringLiteral("siteError"));
    auto* errorLayout = new QHBoxLayout(m_siteErrorLine);
    errorLayout->setContentsMargins(0, 8, 0, 0);
    errorLayout->setSpacing(0);
    errorLayout->addWidget(new ErrorSign(m_siteErrorLine), 0, Qt::AlignTop);
    errorLayout->addSpacing(6);
    m_siteErrorText =
        new TextLabel({}, {.pixelSize = 12, .color = ColorRole::danger, .lineHeight = 1.45}, m_siteErrorLine);
    m_siteErrorText->setObjectName(QStringLiteral("siteErrorText"));
    errorLayout->addWidget(m_siteErrorText, 1);
    m_siteErrorLine->hide();
    body->addWidget(m_siteErrorLine);
}

// The kind of schedule and, with a schedule, "Edit schedule…" over the week preview.
void ProfilePage::buildSchedule(QVBoxLayout* body) {
    auto* scheduleGroup = new Group;
    auto* scheduleBox = new QWidget;
    auto* scheduleLayout = new QVBoxLayout(scheduleBox);
    scheduleLayout->setContentsMargins(0, 0, 0, 0);
    scheduleLayout->setSpacing(0);
    m_scheduleRow = new GroupRow;
    m_scheduleRow->setObjectName(QStringLiteral("scheduleRow"));
    m_scheduleKind = new Segmented<bool>;
    m_scheduleKind->setObjectName(QStringLiteral("profileScheduleKind"));
    // The values match schedule().has_value(), so refreshSchedule can set the control from it
    // directly and chooseScheduleKind can compare the two.
    m_scheduleKind->setItems({{false, QStringLiteral("Always")}, {true, QStringLiteral("On a schedule")}});
    m_scheduleKind->setOnChanged([this](const bool& scheduled) { chooseScheduleKind(scheduled); });
    m_scheduleRow->setTrailing(m_scheduleKind);
    scheduleLayout->addWidget(m_scheduleRow);
    m_schedulePanel = new QWidget;
    auto* panel = new QVBoxLayout(m_schedulePanel);
    panel->setContentsMargins(0, 6, 0, 14);
    panel->setSpacing(0);
    m_editSchedule = new VButton(QStringLiteral("Edit schedule…"), ButtonKind::secondary);
    m_editSchedule->setObjectName(QStringLiteral("editSchedule"));
    // The schedule is read when the button is pressed rather than captured here, because the state
    // may have changed since the page was built. If the profile has no schedule by then, nothing
    // opens.
    m_editSchedule->setAction([this] {
        if (const auto current = view(); current && current->profile().schedule()) {
            editSchedule(*current->profile().schedule());
        }
    });
    panel->addWidget(m_editSchedule, 0, Qt::AlignRight);
    panel->addSpacing(8);
    m_weekPreview = new WeekPreview;
    panel->addWidget(m_weekPreview);
    m_schedulePanel->hide();
    scheduleLayout->addWidget(m_schedulePanel);
    scheduleGroup->addRow(scheduleBox);
    section(body, QStringLiteral("Schedule"),
            QStringLiteral("Choose when this profile activates, or keep it running 24/7."), scheduleGroup);
}

ProfilePage::~ProfilePage() {
    // A name being typed when the page goes (another profile, signing out, quitting) is committed as
    // leaving the field would.
    if (m_name->hasFocus()) {
        // Has to happen in this body: the child widgets still exist, as QWidget's destructor
        // deletes them later. By that time this class's eventFilter is no longer reached, so a
        // loss of focus during the teardown would not commit the name.
        commitName();
    }
}

// Handlers call this on entry instead of keeping a view, since the state may have been replaced
// after the last refresh. It yields nothing without a controller or a state, or when reading the
// profiles throws. A result therefore also means that m_controller and its state are there, and
// callers dereference both on the strength of it.
std::optional<ProfileView> ProfilePage::view() const {
    if (!m_controller || !m_controller->state()) {
        return std::nullopt;
    }
    try {
        return m_controller->state()->profile(m_profileId.toStdString());
    } catch (const std::exception& error) {
        qWarning().noquote() << "The agent's profiles could not be read:" << error.what();
        return std::nullopt;
    }
}

// Brings every part of the page in line with the controller's current state. setConnected comes
// before the early return, so the controls for adding a site are turned off when the profile can't
// be found, too.
void ProfilePage::refresh() {
    const std::optional<ProfileView> current = view();
    const bool connected = m_controller && m_controller->isConnected();
    setConnected(connected && current);
    if (!current) {
        // Nothing to act on: the last values stay on screen, inert.
        setReadOnly(true);
        m_lockMenu->setOnLock({});
        m_moreMenu->setActions({}, {});
        return;
    }
    const AgentState& state = *m_controller->state();
    const Profile& profile = current->profile();
    // A lock and a lost connection have the same effect on the body and the name. They differ in
    // the header, where the menus keep their actions on a locked profile but lose them when
    // offline.
    setReadOnly(current->locked() || !connected);
    refreshHeader(*current, state);
    // Those rows show only this profile and the catalogue: a state that changes neither (another
    // profile renamed) leaves them as they are.
    ParsedJson entry = current->entry();
    ParsedJson networks = networkCatalogue(state);
    // An empty m_rowsProfile forces the rows to be set again: on the first refresh, after update()
    // and after toggleNetwork(). It is tested first because m_rowsNetworks is filled together with
    // it, so a value in the one guarantees a value in the other when it is dereferenced.
    if (!m_rowsProfile || !m_rowsProfile->sameAs(entry) || !m_rowsNetworks->sameAs(networks)) {
        refreshNetworks(profile, state);
        refreshGlobalFilters(profile, state);
    }
    // Kept from the newest state even when equal, so that no older document stays alive.
    m_rowsProfile = std::move(entry);
    m_rowsNetworks = std::move(networks);
    refreshSites(profile);
    refreshSchedule(profile, state);
}

// Controls that send requests are disabled while there is no connection.
void ProfilePage::setConnected(bool connected) {
    m_siteField->setEnabled(connected);
    // The action is replaced only when the connection comes or goes, so the many refreshes in
    // between leave the button untouched.
    if (connected != m_addSite->hasAction()) {
        m_addSite->setAction(connected ? std::function<void()>([this] { addSite(); }) : nullptr);
    }
}

// The flag is kept besides the visible effect because update(), commitName(), addSite() and
// editSchedule() check it before they act.
void ProfilePage::setReadOnly(bool readOnly) {
    m_readOnly = readOnly;
    m_name->setReadOnly(readOnly);
    m_veil->setActive(readOnly);
}

void ProfilePage::refreshHeader(const ProfileView& view, const AgentState& state) {
    const Profile& profile = view.profile();
    const QString name = QString::fromStdString(profile.name());
    // Text being typed stays; a rename made elsewhere, or refused, shows once the field is left.
    if (!m_name->hasFocus() && m_name->text() != name) {
        m_name->setText(name);
    }
    const bool connected = m_controller && m_controller->isConnected();
    // Kept for lock(), so that the end of a lock is reckoned from the same moment as the status
    // line, by the state's clock and not the computer's.
    m_headerNow = state.now();
    m_lockMenu->setLocked(view.locked());
    m_lockMenu->setHasSchedule(profile.schedule().has_value());
    // Set again for a locked profile as well, since an existing lock can be made longer.
    if (connected) {
        m_lockMenu->setOnLock([this](LockLength length) { lock(length); });
        m_moreMenu->setActions([this] { duplicate(); }, [this] { remove(); });
    } else {
        m_lockMenu->setOnLock({});
        m_moreMenu->setActions({}, {});
    }
    m_moreMenu->setCanDelete(!view.locked());
    m_status->setStatus(view, state.now());
}

// Turns each network of the catalogue into plain row data and then matches the rows to it. A
// network that can't be read is logged and left out, and the others still appear.
void ProfilePage::refreshNetworks(const Profile& profile, const AgentState& state) {
    std::vector<NetworkRowInput> inputs;
    for (const NetworkView& network : state.networks()) {
        try {
            NetworkRowInput input;
            input.id = network.id();
            input.name = network.name();
            input.beta = network.isBeta();
            const NetworkMode raw = profile.mode(input.id.toStdString());
            // The row knows two modes: whatever isn't blocked is shown as filtered. chooseMode
            // compares with the stored mode instead of this one.
            input.shownMode = raw == NetworkMode::blocked ? NetworkMode::blocked : NetworkMode::filtered;
            const PlatformRules& rules = network.rules();
            int on = 0;
            for (const FilterRule& filter : network.filters()) {
                // Skipped before counting, so neither number in the subtitle includes it. With six
                // filters of which one is the grayscale filter, and three of the other five on,
                // the row reads "3 of 5 distraction filters on".
                if (isGlobalFilterId(filter.id())) {
                    continue;
                }
                const bool value = profile.isFilterEnabled(rules, filter);
                on += value ? 1 : 0;
                input.filters.push_back({
                    .id = QString::fromStdString(filter.id()),
                    .name = QString::fromStdString(filter.name()),
                    .description = QString::fromStdString(filter.description()),
                    .value = value,
                    .always = filter.level() == FilterLevel::always,
                });
            }
            input.subtitle = input.shownMode == NetworkMode::blocked
                                 ? QStringLiteral("The whole site is blocked")
                                 : QStringLiteral("%1 of %2 distraction filters on")
                                       .arg(on)
                                       .arg(static_cast<int>(input.filters.size()));
            // The page remembers which networks are open, so the choice holds even if a row is
            // made anew.
            input.expanded = m_expandedNetworks.contains(input.id);
            // Added last, once everything has been read: an exception halfway leaves no
            // half-filled row behind.
            inputs.push_back(std::move(input));
        } catch (const std::exception& error) {
            qWarning().noquote() << "A network entry of the agent's state could not be read:" << error.what();
        }
    }
    // The three functions give a row's key, create a row for a new key and fill a row with its
    // input. Filling is separate so that an existing row can take new values without being
    // replaced.
    m_networkRows->reconcile(
        inputs, [](const NetworkRowInput& input) { return input.id; },
        [this](const NetworkRowInput& input) {
            auto* row = new NetworkRow;
            // The handlers capture the id by value, because the row outlives `inputs`. They look
            // the network up again when they run.
            const QString id = input.id;
            row->setOnMode([this, id](NetworkMode mode) { chooseMode(id, mode); });
            row->setOnToggle([this, id] { toggleNetwork(id); });
            row->setOnFilter(
                [this, id](const QString& filterId, bool value) { changeFilter(id, filterId, value); });
            return row;
        },
        [](NetworkRow* row, const NetworkRowInput& input) { row->setInput(input); });
}

// The switch is on unless some network that carries the filter has it off. With grayscale on for
// two networks and off for a third it shows off, and turning it on then stores true for all three.
// Networks without the filter don't count, so a filter that none of them carries reads as on.
bool ProfilePage::isGlobalFilterActive(const Profile& profile, const AgentState& state,
                                       const std::string& id) const {
    // Without a catalogue there are no rules to ask. The override stored for YouTube stands for
    // all networks, and without one the app banner filter counts as on and grayscale as off.
    if (state.networks().empty()) {
        if (const auto found = profile.filters().find(filterKey("youtube", id));
            found != profile.filters().end()) {
            return found->second;
        }
        return id == kAppPrompts;
    }
    for (const NetworkView& network : state.networks()) {
        try {
            const auto& filters = network.filters();
            const auto found = std::find_if(filters.begin(), filters.end(),
                                            [&](const FilterRule& filter) { return filter.id() == id; });
            if (found != filters.end() && !profile.isFilterEnabled(network.rules(), *found)) {
                return false;
            }
        } catch (const std::exception&) {
            // A malformed entry has no say; refreshNetworks has already logged it.
        }
    }
    return true;
}

// Ads are one field of the profile and need a simple patch. The other two switches sum up a filter
// kept per network, so they are read through isGlobalFilterActive and written through
// setGlobalFilter.
void ProfilePage::refreshGlobalFilters(const Profile& profile, const AgentState& state) {
    m_blockAds->setValue(profile.blockAds());
    m_appBanners->setValue(isGlobalFilterActive(profile, state, kAppPrompts));
    m_grayscale->setValue(isGlobalFilterActive(profile, state, kGrayscale));
    m_blockAds->setOnChanged([this](bool value) { update(ProfilePatch().blockAds(value)); });
    m_appBanners->setOnChanged([this](bool value) { setGlobalFilter(kAppPrompts, value); });
    m_grayscale->setOnChanged([this](bool value) { setGlobalFilter(kGrayscale, value); });
}

void ProfilePage::refreshSites(const Profile& profile) {
    std::vector<QString> domains;
    domains.reserve(profile.sites().size());
    for (const std::string& site : profile.sites()) {
        domains.push_back(QString::fromStdString(site));
    }
    // Handed over on every refresh, in the profile's own order.
    m_siteList->sites()->setItems(std::move(domains));
}

// Without a schedule the preview is hidden and keeps what it last drew; it is filled again before
// it can matter.
void ProfilePage::refreshSchedule(const Profile& profile, const AgentState& state) {
    const auto& schedule = profile.schedule();
    m_scheduleRow->setTitle(schedule ? scheduleLabel(*schedule) : QStringLiteral("Always active"));
    m_scheduleRow->setSubtitle(schedule ? weeklyHoursLabel(*schedule)
                                        : QStringLiteral("Protections run continuously"));
    m_scheduleKind->setValue(schedule.has_value());
    m_schedulePanel->setVisible(schedule.has_value());
    if (schedule) {
        m_weekPreview->setSchedule(*schedule);
        // Qt numbers the days from 1 for Monday to 7 for Sunday. The day comes from the state's
        // clock, like the header's times.
        m_weekPreview->setToday(state.now().date().dayOfWeek());
    }
}

void ProfilePage::update(const ProfilePatch& patch) {
    // Makes the next refresh set the network rows and global switches even if the profile's entry
    // hasn't changed. Otherwise a switch the user has just flipped could go on showing a value
    // that was never stored. It comes before the check below so that it also holds when nothing is
    // sent.
    m_rowsProfile.reset();
    // The veil keeps a read-only body from acting; nothing that slips past it is sent either.
    if (!m_controller || m_readOnly) {
        return;
    }
    // The task isn't awaited, so the call returns while the request may still be under way.
    report(this, m_controller->updateProfile(m_profileId, patch.json()));
}

// Called when the field loses focus and when the page is destroyed. With "Work" stored, "Study "
// sends "Study", while " Work " or a blank field sends nothing and is put back to "Work".
void ProfilePage::commitName() {
    const std::optional<ProfileView> current = view();
    if (!current) {
        return;
    }
    const QString stored = QString::fromStdString(current->profile().name());
    const QString typed = m_name->text().trimmed();
    if (!typed.isEmpty() && typed != stored) {
        // The typed text is left in the field for now; the next refresh with the field out of
        // focus replaces it with the stored name.
        if (m_readOnly) {
            return;
        }
        update(ProfilePatch().name(typed.toStdString()));
        return;
    }
    if (m_name->text() != stored) {
        m_name->setText(stored);
    }
}

void ProfilePage::chooseMode(const QString& networkId, NetworkMode mode) {
    const std::optional<ProfileView> current = view();
    // Choosing the mode that is already stored sends nothing.
    if (!current || current->profile().mode(networkId.toStdString()) == mode) {
        return;
    }
    update(ProfilePatch().networkMode(networkId.toStdString(), mode));
}

void ProfilePage::toggleNetwork(const QString& networkId) {
    // erase() returns how many it removed, so zero means the network was closed and is now to be
    // opened. Nothing is sent, as this is a matter of the page alone.
    if (!m_expandedNetworks.erase(networkId)) {
        m_expandedNetworks.insert(networkId);
    }
    // Neither the profile nor the catalogue has changed, so without this refresh() would skip the
    // rows and the network would stay as it was.
    m_rowsProfile.reset();
    refresh();
}

// Finds the filter's rule in the current catalogue, because its default is needed to decide what
// to store. If the network or the filter is no longer there, nothing is sent.
void ProfilePage::changeFilter(const QString& networkId, const QString& filterId, bool value) {
    const std::optional<ProfileView> current = view();
    if (!current) {
        return;
    }
    const AgentState& state = *m_controller->state();
    const std::string network = networkId.toStdString();
    const std::string id = filterId.toStdString();
    try {
        for (const NetworkView& entry : state.networks()) {
            if (entry.id() != networkId) {
                continue;
            }
            const auto& filters = entry.filters();
            const auto found = std::find_if(filters.begin(), filters.end(),
                                            [&](const FilterRule& filter) { return filter.id() == id; });
            if (found == filters.end()) {
                return;
            }
            // The default is what the filter's level gives without overrides. If that is on,
            // switching off stores false, and switching on again sends no value, which drops the
            // override and lets the filter follow its level from then on.
            const bool byDefault =
                withoutOverrides(current->profile()).isFilterEnabled(entry.rules(), *found);
            // Back at its default, the filter's override is removed rather than stored.
            update(
                ProfilePatch().filter(network, id, value == byDefault ? std::nullopt : std::optional(value)));
            return;
        }
    } catch (const std::exception& error) {
        qWarning().noquote() << "A network entry of the agent's state could not be read:" << error.what();
    }
}

// Gathers the value for each network that carries the filter into one patch, so they change in a
// single request. Unlike changeFilter it stores the value even where it equals the default.
void ProfilePage::setGlobalFilter(const std::string& id, bool value) {
    if (!m_controller || !m_controller->state()) {
        return;
    }
    ProfilePatch patch;
    patch.filters();
    for (const NetworkView& network : m_controller->state()->networks()) {
        try {
            const auto& rules = network.filters();
            if (std::any_of(rules.begin(), rules.end(),
                            [&](const FilterRule& filter) { return filter.id() == id; })) {
                patch.filter(network.id().toStdString(), id, value);
            }
        } catch (const std::exception&) {
            // A malformed entry gets no value.
        }
    }
    update(patch);
}

// Blank input is ignored without a message. Anything else either leaves an error under the group
// or goes on to be sent, and the field is not cleared here but in runAddSite, once the outcome is
// known.
void ProfilePage::addSite() {
    const QString typed = m_siteField->text().trimmed();
    if (typed.isEmpty()) {
        return;
    }
    const std::optional<ProfileView> current = view();
    if (!current) {
        return;
    }
    const std::optional<QString> domain = normalizeDomain(typed);
    if (!domain) {
        setSiteError(QStringLiteral("“%1” isn't a website address.").arg(typed));
        return;
    }
    const auto& sites = current->profile().sites();
    const std::string stored = domain->toStdString();
    // The normalised form is compared, so another spelling of a listed site that normalises to the
    // same domain is caught as a duplicate.
    if (std::find(sites.begin(), sites.end(), stored) != sites.end()) {
        setSiteError(QStringLiteral("%1 is already on the list.").arg(*domain));
        return;
    }
    setSiteError(std::nullopt);
    // Repeats the check of update(), which this path goes round because runAddSite needs the
    // task's result.
    if (!m_controller || m_readOnly) {
        return;
    }
    // A patch carries the complete list, so the new site is appended to a copy of the stored one.
    std::vector<std::string> list = sites;
    list.push_back(stored);
    // The field's text goes along untrimmed, because runAddSite compares it with the field exactly
    // as it stands.
    runAddSite(this, m_controller->updateProfile(m_profileId, ProfilePatch().sites(list).json()),
               m_siteField->text());
}

// Parameters are taken by value because the coroutine goes on after addSite() has returned. The
// page may be deleted during the wait, hence the test of the pointer before the field is touched.
QCoro::Task<> ProfilePage::runAddSite(QPointer<ProfilePage> page, QCoro::Task<std::optional<QString>> pending,
                                      QString typed) {
    const bool added = co_await report(page, std::move(pending));
    // The text stays for another try unless the site was added; text typed meanwhile stays too.
    if (added && page && page->m_siteField->text() == typed) {
        page->m_siteField->clear();
    }
}

// Sends the list without the entries equal to `domain`, keeping the order of the rest.
void ProfilePage::removeSite(const QString& domain) {
    const std::optional<ProfileView> current = view();
    if (!current) {
        return;
    }
    const std::string removed = domain.toStdString();
    std::vector<std::string> list;
    std::copy_if(current->profile().sites().begin(), current->profile().sites().end(),
                 std::back_inserter(list), [&](const std::string& site) { return site != removed; });
    update(ProfilePatch().sites(list));
}

// An error shows the line and no value hides it. m_siteError is also what the field's textEdited
// handler checks before it clears the message.
void ProfilePage::setSiteError(std::optional<QString> error) {
    m_siteError = std::move(error);
    m_siteErrorText->setText(m_siteError.value_or(QString()));
    m_siteErrorLine->setVisible(m_siteError.has_value());
}

// "Always" takes effect at once by sending an empty schedule. "On a schedule" only opens the
// editor, starting from workingHours(), and nothing is stored until a choice is made there.
void ProfilePage::chooseScheduleKind(bool scheduled) {
    const std::optional<ProfileView> current = view();
    if (!current || current->profile().schedule().has_value() == scheduled) {
        return;
    }
    if (scheduled) {
        editSchedule(workingHours());
        return;
    }
    update(ProfilePatch().schedule(std::nullopt));
}

void ProfilePage::editSchedule(const Schedule& initial) {
    const std::optional<ProfileView> current = view();
    if (!current || m_readOnly) {
        return;
    }
    const AgentState& state = *m_controller->state();
    std::vector<OtherSchedule> others;
    try {
        for (const ProfileView& other : state.profiles()) {
            const Profile& profile = other.profile();
            // The editor is given the schedules of other profiles that are turned on. This profile
            // is told apart by its id, since names may be the same.
            if (profile.id() == current->profile().id() || !profile.enabled() || !profile.schedule()) {
                continue;
            }
            others.push_back({QString::fromStdString(profile.name()), *profile.schedule()});
        }
    } catch (const std::exception& error) {
        // The editor still opens, with the schedules gathered before the failure.
        qWarning().noquote() << "The agent's profiles could not be read:" << error.what();
    }
    runEditor(this, state.now(), std::move(others), QString::fromStdString(current->profile().name()),
              initial);
}

// Takes copies, as the caller's `initial` may refer to a view that is gone by the time the editor
// closes. A choice is dropped if the editor was cancelled or if the page has been deleted or
// hidden meanwhile.
QCoro::Task<> ProfilePage::runEditor(QPointer<ProfilePage> page, QDateTime now,
                                     std::vector<OtherSchedule> others, QString name, Schedule initial) {
    const std::optional<ScheduleChoice> choice = co_await showScheduleEditor(
        page, std::move(now), std::move(others), std::move(name), std::move(initial));
    if (!choice || !page || !page->isVisible()) {
        co_return;
    }
    page->scheduleChosen(*choice);
}

// Compares with the profile as it is now, not as it was when the editor opened. Accepting the
// suggested hours for a profile that is always active therefore counts as a change and is sent. If
// the profile became read-only in the meantime, update() sends nothing.
void ProfilePage::scheduleChosen(const ScheduleChoice& choice) {
    const std::optional<ProfileView> current = view();
    if (!current) {
        return;
    }
    const ProfilePatch chosen = ProfilePatch().schedule(choice.schedule);
    // Compared as the JSON that would be sent: an unchanged schedule sends nothing.
    if (chosen.json() == ProfilePatch().schedule(current->profile().schedule()).json()) {
        return;
    }
    update(chosen);
}

// Works on a locked profile too, so m_readOnly isn't checked. The end worked out here serves the
// question's wording alone; the request carries the length itself.
void ProfilePage::lock(LockLength length) {
    const std::optional<ProfileView> current = view();
    if (!current) {
        return;
    }
    const QDateTime now = m_headerNow;
    const auto* minutes = std::get_if<std::chrono::minutes>(&length);
    std::optional<QDateTime> until;
    if (minutes != nullptr) {
        // 90 minutes become 5400 seconds, so a lock asked for at 14:00 is announced as ending at
        // 15:30.
        until = now.addSecs(std::chrono::seconds(*minutes).count());
    } else {
        until = current->runsUntil();
        if (!until) {
            until = current->nextStart();
        }
    }
    // These words stand in when the profile gives no moment to name.
    const QString when = until ? momentLabel(*until, now) : QStringLiteral("its schedule ends");
    const QString name = QString::fromStdString(current->profile().name());
    // Exactly one kind of length is passed on: 90 minutes give 90 and false, and the length of the
    // schedule gives no number and true.
    runLock(
        this, m_controller, m_profileId, QStringLiteral("Lock “%1”?").arg(name),
        QStringLiteral("Until %1 you can't change, turn off or delete this profile, and its filters can't be "
                       "paused while it runs. A lock can be made longer, never shorter.")
            .arg(when),
        minutes != nullptr ? std::optional<std::int64_t>(minutes->count()) : std::nullopt,
        minutes == nullptr);
}

// Holds the controller by a pointer of its own, so that the request doesn't depend on the page.
// That pointer can become null as well while the question is open, and then nothing is sent.
QCoro::Task<> ProfilePage::runLock(QPointer<ProfilePage> page, QPointer<AgentController> controller,
                                   QString id, QString title, QString message,
                                   std::optional<std::int64_t> minutes, bool untilScheduleEnds) {
    const QString action = QStringLiteral("Lock");
    const bool confirmed = co_await confirm(page, std::move(title), std::move(message), action);
    // Once confirmed the lock is sent even if the page has gone meanwhile.
    if (!confirmed || !controller) {
        co_return;
    }
    co_await report(page, controller->lockProfile(std::move(id), minutes, untilScheduleEnds));
}

// Allowed on a locked profile, as the original isn't changed. "Work" gives "Work copy"; whether
// that name is already taken isn't checked here.
void ProfilePage::duplicate() {
    const std::optional<ProfileView> current = view();
    if (!current || !m_controller) {
        return;
    }
    const QString name = QString::fromStdString(current->profile().name());
    report(this,
           m_controller->createProfile(QStringLiteral("%1 copy").arg(name), m_onShowProfile, m_profileId));
}

// The name in the question is read now and stays the same even if the profile is renamed while the
// question is open. The profile to delete is named by its id.
void ProfilePage::remove() {
    const std::optional<ProfileView> current = view();
    if (!current) {
        return;
    }
    runDelete(this, m_controller, m_profileId,
              QStringLiteral("Delete “%1”?").arg(QString::fromStdString(current->profile().name())));
}

QCoro::Task<> ProfilePage::runDelete(QPointer<ProfilePage> page, QPointer<AgentController> controller,
                                     QString id, QString title) {
    const QString message = QStringLiteral("Its networks, websites and schedule go with it.");
    const QString action = QStringLiteral("Delete");
    const bool confirmed = co_await confirm(page, std::move(title), message, action, true);
    // Stricter than runLock: a confirmed deletion is dropped if the page has been hidden or
    // deleted since the question was asked.
    if (!confirmed || !page || !page->isVisible() || !controller) {
        co_return;
    }
    co_await report(page, controller->deleteProfile(std::move(id)));
}

void ProfilePage::showEvent(QShowEvent* event) {
    VPage::showEvent(event);
    // A page can be shown many times, for instance when its window is restored. Focus is moved on
    // the first showing only, so that later ones don't take it from where the user left it.
    if (m_shown) {
        return;
    }
    m_shown = true;
    if (m_focusNameOnOpen) {
        // After the first frame is drawn, if the page is still there.
        QTimer::singleShot(0, this, [this] {
            if (isVisible()) {
                m_name->setFocus(Qt::OtherFocusReason);
                // With the whole name selected, typing replaces it.
                m_name->selectAll();
            }
        });
    }
}

// The one place where leaving the field is noticed, whether by Enter, Tab or a click elsewhere.
// The event is then passed on rather than swallowed, because the line edit must still handle its
// own loss of focus.
bool ProfilePage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_name && event->type() == QEvent::FocusOut) {
        commitName();
    }
    return VPage::eventFilter(watched, event);
}

} // namespace vesko
