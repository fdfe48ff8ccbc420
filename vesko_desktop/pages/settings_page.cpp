/*
 * Builds the settings screen from titled groups of rows and keeps them in step with the agent and
 * the account. The constructor makes the rows once; after that refresh() rewrites their texts,
 * values and actions from the controller's state and the session's user when either signals a
 * change. Actions that need the agent are set anew on every refresh, so they follow the
 * connection. Slower work runs in static coroutines, which get the page, the controller or the
 * session as QPointers and test them after a wait, since they may be gone by then.
 */
#include "settings_page.h"

#include "vesko_desktop/account_session.h"
#include "vesko_desktop/agent/agent_controller.h"
#include "vesko_desktop/format.h"
#include "vesko_desktop/system.h"
#include "vesko_desktop/ui/controls/buttons.h"
#include "vesko_desktop/ui/controls/coalesced_refresh.h"
#include "vesko_desktop/ui/controls/dropdown.h"
#include "vesko_desktop/ui/controls/group.h"
#include "vesko_desktop/ui/controls/segmented.h"
#include "vesko_desktop/ui/controls/text_label.h"
#include "vesko_desktop/ui/dialogs.h"
#include "vesko_desktop/ui/message_bar.h"

#include <QFontDatabase>
#include <QLabel>
#include <QtDebug>
#include <exception>

namespace vesko {

namespace {

// The data folder's path: selectable, in the monospaced font, in the secondary text colour.
class SelectablePath : public QLabel {
public:
    explicit SelectablePath(const QString& path, QWidget* parent = nullptr)
        : QLabel(path, parent) {
        setObjectName(QStringLiteral("dataFolderPath"));
        setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        setWordWrap(true);
#ifdef Q_OS_MACOS
        QFont mono(QStringLiteral("Menlo"));
#else
        QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
#endif
        mono.setPixelSize(12);
        setFont(mono);
        // Read out as the path itself; its row already says what it is.
        follow();
        if (auto* theme = ThemeController::current()) {
            connect(theme, &ThemeController::changed, this, &SelectablePath::follow);
        }
    }

private:
    void follow() {
        const VeskoColors& colors = VeskoColors::of(this);
        QPalette palette = this->palette();
        palette.setColor(QPalette::WindowText, colors.textSecondary);
        palette.setColor(QPalette::Text, colors.textSecondary);
        setPalette(palette);
    }
};

// Adds a titled block to the page: the label first, then one group with the rows in the order
// given. The group is returned so that the caller can still add to it.
Group* section(VPage* page, const QString& title, std::initializer_list<QWidget*> rows) {
    auto* label = new SectionLabel(title);
    page->addContent(label);
    auto* group = new Group;
    for (QWidget* row : rows) {
        group->addRow(row);
    }
    page->addContent(group);
    return group;
}

VButton* secondaryButton(const QString& text, const char* name) {
    auto* button = new VButton(text, ButtonKind::secondary);
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

} // namespace

// m_inputs takes over the argument first; the controller and session pointers are then read from
// the member, as the moved-from parameter may no longer hold them. This relies on m_inputs being
// declared before them in the class.
SettingsPage::SettingsPage(ShellInputs inputs, QWidget* parent)
    : VPage(new PageTitle(QStringLiteral("Settings")), parent)
    , m_inputs(std::move(inputs))
    , m_controller(m_inputs.controller)
    , m_session(m_inputs.session)
    , m_refresh(new CoalescedRefresh(this, [this] { refresh(); }))
    , m_theme(new Segmented<ThemeMode>)
    , m_rules(new GroupRow(QStringLiteral("Filter rules")))
    , m_refreshRules(secondaryButton(QStringLiteral("Check for rule updates"), "refreshRules"))
    , m_blockScreen(new VDropdown<BlockScreenStyle>)
    , m_agent(new GroupRow(QStringLiteral("Background agent")))
    , m_restart(secondaryButton(QStringLiteral("Restart agent"), "restartAgent"))
    , m_accountLabel(new SectionLabel(QStringLiteral("Account")))
    , m_accountGroup(new Group)
    , m_account(new GroupRow) {
    setObjectName(QStringLiteral("settingsPage"));

    auto* theme =
        new GroupRow(QStringLiteral("Theme"), QStringLiteral("Choose a theme or follow your system."));
    m_theme->setObjectName(QStringLiteral("themeChoice"));
    m_theme->setItems({{ThemeMode::light, QStringLiteral("Light")},
                       {ThemeMode::dark, QStringLiteral("Dark")},
                       {ThemeMode::system, QStringLiteral("System")}});
    // The value goes in before the callback, so the starting mode cannot come back as a choice by
    // the user.
    m_theme->setValue(m_inputs.themeMode);
    m_theme->setOnChanged([this](const ThemeMode& mode) {
        if (m_inputs.setThemeMode) {
            m_inputs.setThemeMode(mode);
        }
    });
    theme->setTrailing(m_theme);
    section(this, QStringLiteral("Appearance"), {theme});

    m_rules->setObjectName(QStringLiteral("rulesRow"));
    m_rules->setTrailing(m_refreshRules);
    Group* updates = section(this, QStringLiteral("Updates"), {m_rules});
    updates->setObjectName(QStringLiteral("updatesGroup"));
    // The app's own update row comes first.
    if (m_inputs.appUpdateRow) {
        // The row is made by a callback that may be absent or return null; in both cases the group
        // holds just the rules row.
        if (QWidget* row = m_inputs.appUpdateRow()) {
            updates->insertRow(0, row);
        }
    }

    auto* blocked =
        new GroupRow(QStringLiteral("Blocked websites"), QStringLiteral("Shown when Vesko blocks a site."));
    m_blockScreen->setObjectName(QStringLiteral("blockScreenStyle"));
    m_blockScreen->setItems({{BlockScreenStyle::staticScreen, QStringLiteral("Static block screen")},
                             {BlockScreenStyle::animatedMascot, QStringLiteral("Mascot animation (Beta)")}});
    m_blockScreen->setToolTipText(QStringLiteral("Blocked website screen style"));
    blocked->setTrailing(m_blockScreen);
    m_agent->setObjectName(QStringLiteral("agentRow"));
    // A connection error can be long: one line here, the whole text on hovering.
    m_agent->subtitleLabel()->setSingleLine(true);
    m_agent->setTrailing(m_restart);
    auto* login = new GroupRow(QStringLiteral("Start at login"),
                               QStringLiteral("Keep filtering after you close the window."));
    login->setTrailing(new TextLabel(QStringLiteral("On"), textStyles::body));
    section(this, QStringLiteral("Desktop protection"), {blocked, m_agent, login});

    m_accountLabel->setObjectName(QStringLiteral("accountSection"));
    m_account->setObjectName(QStringLiteral("accountRow"));
    m_account->titleLabel()->setSingleLine(true);
    auto* signOut = secondaryButton(QStringLiteral("Sign out"), "signOut");
    // The local button hides the method of the same name, so the call needs this->.
    signOut->setAction([this] { this->signOut(); });
    m_account->setTrailing(signOut);
    m_accountGroup->addRow(m_account);
    addContent(m_accountLabel);
    addContent(m_accountGroup);

    auto* folder = new GroupRow(QStringLiteral("Local data folder"));
    folder->setSubtitleWidget(new SelectablePath(QString::fromStdString(m_inputs.paths.dataDir)));
    auto* open = secondaryButton(QStringLiteral("Open folder"), "openFolder");
    open->setAction([this] {
        if (m_inputs.system) {
            openFolder(m_inputs.system, QString::fromStdString(m_inputs.paths.dataDir));
        }
    });
    folder->setTrailing(open);
    section(this, QStringLiteral("Storage"), {folder});

    if (m_controller) {
        m_refresh->watch(m_controller.data(), &AgentController::changed);
    }
    if (m_session) {
        m_refresh->watch(m_session.data(), &AccountSession::changed);
    }
    // The signals only tell of later changes, so the first contents are filled in directly.
    refresh();
}

SettingsPage::~SettingsPage() = default;

void SettingsPage::setThemeMode(ThemeMode mode) {
    m_inputs.themeMode = mode;
    m_theme->setValue(mode);
}

// Connection and state are judged apart. Values come from the state whenever there is one, even
// while disconnected; actions depend on the connection. Without a state the revision shows as a
// dash and the block screen falls back to the static one.
void SettingsPage::refresh() {
    const bool connected = m_controller && m_controller->isConnected();
    // This points into the controller's own state and is good for this call only. The lambdas
    // below therefore do not capture it; they go back to m_controller when they run.
    const AgentState* state = m_controller && m_controller->state() ? &*m_controller->state() : nullptr;

    m_rules->setSubtitle(QStringLiteral("Revision ") +
                         (state ? QString::number(state->rulesRevision()) : QStringLiteral("–")));
    m_refreshRules->setAction(whileConnected(connected, std::function<void()>([this] { refreshRules(); })));

    m_blockScreen->setValue(state ? state->blockScreenStyle() : BlockScreenStyle::staticScreen);
    m_blockScreen->setOnSelected(whileConnected(
        connected, std::function<void(const BlockScreenStyle&)>([this](const BlockScreenStyle& style) {
            if (m_controller) {
                report(this, m_controller->setBlockScreenStyle(style));
            }
        })));

    if (connected) {
        // Clears the error text an earlier disconnected refresh may have left as the tooltip.
        m_agent->subtitleLabel()->setToolTip({});
        m_agent->setSubtitle(QStringLiteral("Running · Version ") +
                             (state ? state->agentVersion() : QStringLiteral("–")));
        m_restart->setAction([this] {
            if (m_controller) {
                report(this, m_controller->restartAgent());
            }
        });
    } else {
        // The conditional yields a temporary optional, which the const reference keeps alive to
        // the end of this block. With no error to show, the agent is described as starting.
        const auto& error = m_controller ? m_controller->error() : std::nullopt;
        m_agent->setSubtitle(error ? *error : QStringLiteral("Starting…"));
        m_agent->subtitleLabel()->setToolTip(error.value_or(QString()));
        m_restart->setAction({});
    }

    std::optional<AccountUser> user;
    if (m_session) {
        user = m_session->user();
    }
    // A user with an empty uid counts as signed out, and the whole account section is hidden.
    const bool signedIn = user && !user->uid.isEmpty();
    m_accountLabel->setVisible(signedIn);
    m_accountGroup->setVisible(signedIn);
    if (signedIn) {
        // The identity service chooses the address; no real one is longer than this.
        constexpr qsizetype longestEmail = 254;
        m_account->setTitle(boundedText(user->email, longestEmail));
    }
}

void SettingsPage::refreshRules() {
    runRefreshRules(this, m_controller);
}

// Finds out what the request did by comparing the rule revision from before and after it.
// refreshRules() drops the returned task, so an exception would reach nobody; it is caught and
// logged here.
QCoro::Task<> SettingsPage::runRefreshRules(QPointer<SettingsPage> page,
                                            QPointer<AgentController> controller) {
    try {
        if (!controller) {
            co_return;
        }
        // Read before the wait, because the controller's state may be replaced while the request
        // runs. It stays empty when there is no state yet.
        std::optional<std::int64_t> before;
        if (controller->state()) {
            before = controller->state()->rulesRevision();
        }
        const AgentController::Outcome failure = co_await controller->refreshRules();
        // The page may have been closed or left during the wait; then neither a failure nor a
        // success is announced.
        if (!page || !page->isVisible()) {
            co_return;
        }
        if (failure) {
            showMessage(page, failure);
            co_return;
        }
        std::optional<std::int64_t> after;
        if (controller && controller->state()) {
            after = controller->state()->rulesRevision();
        }
        // With 7 before and 7 after, the rules count as up to date; with 7 and then 8 the message
        // names revision 8. If a known revision is gone by now, a dash stands in for the number.
        if (after == before) {
            showMessage(page, QStringLiteral("The rules are up to date."));
        } else {
            showMessage(page, QStringLiteral("Updated to revision %1.")
                                  .arg(after ? QString::number(*after) : QStringLiteral("–")));
        }
    } catch (const std::exception& error) {
        qWarning().noquote() << "Checking for rule updates failed:" << error.what();
    }
}

void SettingsPage::signOut() {
    runSignOut(this, m_session);
}

// The path is taken by value so that it lives in the coroutine's frame after the caller has
// returned. The system pointer is a plain one, tested by the caller, and must outlive the
// operation.
QCoro::Task<> SettingsPage::openFolder(System* system, QString path) {
    try {
        co_await system->openFolder(std::move(path));
    } catch (const std::exception& error) {
        // The outcome is not reported; only the log hears of it.
        qWarning().noquote() << "The data folder could not be opened:" << error.what();
    }
}

QCoro::Task<> SettingsPage::runSignOut(QPointer<SettingsPage> page, QPointer<AccountSession> session) {
    try {
        // The texts are locals of the coroutine, so they last as long as the dialog is open.
        const QString title = QStringLiteral("Sign out of Vesko?");
        const QString message = QStringLiteral(
            "Your profiles stay on this device and keep running. Sign in again to change them.");
        const QString action = QStringLiteral("Sign out");
        const bool confirmed = co_await confirm(page, title, message, action);
        // The session may have gone while the dialog was open. The page is not tested, because a
        // confirmed sign-out no longer needs it.
        if (!confirmed || !session) {
            co_return;
        }
        co_await session->signOut();
    } catch (const std::exception& error) {
        qWarning().noquote() << "Signing out failed:" << error.what();
    }
}

} // namespace vesko
