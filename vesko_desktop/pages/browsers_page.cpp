/*
 * Lists the browsers found on the device with their status and the buttons that fit it, and holds
 * the settings for browsers that run without the extension. Free functions decide which browsers
 * show, in what order, and with which text, colour and actions; the row widget just applies the
 * result. A change of the controller triggers a full refresh, which sets actions and settings and
 * then redraws the rows. While a deadline is pending, a ticker redraws the rows alone, so that the
 * countdown moves. User actions go to the controller, and the page shows what the state says.
 */
#include "browsers_page.h"

#include "vesko_desktop/format.h"
#include "vesko_desktop/ui/add_extension.h"
#include "vesko_desktop/ui/controls/buttons.h"
#include "vesko_desktop/ui/controls/coalesced_refresh.h"
#include "vesko_desktop/ui/controls/dropdown.h"
#include "vesko_desktop/ui/controls/now_builder.h"
#include "vesko_desktop/ui/controls/signs.h"
#include "vesko_desktop/ui/controls/switch.h"
#include "vesko_desktop/ui/message_bar.h"

#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QtDebug>
#include <algorithm>
#include <chrono>

namespace vesko {

namespace {

const QString kCloseAfter = QStringLiteral("Close it after");
const QString kBlockUnsupported = QStringLiteral("Close browsers Vesko can't protect yet");

// Reads every text of the entry once, so that a malformed one is found here and not while drawing.
bool readable(const BrowserView& browser) {
    try {
        browser.id();
        browser.name();
        browser.extensionVersion();
        browser.incognito();
        return true;
    } catch (const std::exception& error) {
        qWarning().noquote() << "A browser entry of the agent's state could not be read:" << error.what();
        return false;
    }
}

// Empty without a deadline, so that it can be appended as it is. A deadline 90 seconds away gives
// ", closes in 1:30", and one that has passed reads "0:00".
QString countdownSuffix(const BrowserView& browser, const QDateTime& now) {
    const auto deadline = browser.deadline();
    if (!deadline) {
        return {};
    }
    return QStringLiteral(", closes in %1").arg(countdown(std::chrono::milliseconds(now.msecsTo(*deadline))));
}

VButton* rowButton(const QString& text, const char* name, QWidget* parent) {
    auto* button = new VButton(text, ButtonKind::secondary, parent);
    button->setObjectName(QLatin1String(name));
    return button;
}

} // namespace

// Keeps a browser with at least one sign of being there: installed, running or connected. The
// cheap checks come first, so a malformed entry that would not show anyway is not logged.
std::vector<BrowserView> shownBrowsers(const AgentState& state) {
    std::vector<BrowserView> shown;
    for (const BrowserView& browser : state.browsers()) {
        if ((browser.installed() || browser.running() || browser.connected()) && readable(browser)) {
            shown.push_back(browser);
        }
    }
    // The stable sort moves browsers that need Vesko to the top and leaves the state's order
    // within both groups, so rows don't swap places between refreshes without a reason.
    std::stable_sort(shown.begin(), shown.end(), [](const BrowserView& a, const BrowserView& b) {
        return a.needsVesko() && !b.needsVesko();
    });
    return shown;
}

// Expects the list shownBrowsers made, so that entries with unreadable names are already gone when
// the page joins the names.
std::vector<BrowserView> unconnectedBrowsers(const std::vector<BrowserView>& shown) {
    std::vector<BrowserView> unconnected;
    std::copy_if(shown.begin(), shown.end(), std::back_inserter(unconnected), [](const BrowserView& browser) {
        return browser.supported() && browser.installed() && !browser.hostRegistered();
    });
    return unconnected;
}

// Danger covers the statuses where the extension is missing or the browser is being closed for it.
// The rest of the switch names its cases without a default, so a compiler that checks enum
// switches can point out a new status.
ColorRole browserStatusColor(BrowserStatus status) {
    switch (status) {
    case BrowserStatus::protected_:
        return ColorRole::good;
    case BrowserStatus::needsExtension:
    case BrowserStatus::closing:
    case BrowserStatus::closedWithoutExtension:
        return ColorRole::danger;
    case BrowserStatus::starting:
    case BrowserStatus::unsupported:
    case BrowserStatus::notRunning:
    case BrowserStatus::notInstalled:
        break;
    }
    return ColorRole::textTertiary;
}

QString browserStatusText(const BrowserView& browser, const QDateTime& now) {
    switch (browser.status()) {
    case BrowserStatus::protected_:
        // Private windows being off matters more than the version, so this text comes first and
        // the version is left out.
        if (browser.incognito() == false) {
            return QStringLiteral("Protected in regular windows · Private windows off");
        }
        if (const auto version = browser.extensionVersion()) {
            return QStringLiteral("Protected, extension %1").arg(*version);
        }
        return QStringLiteral("Protected");
    case BrowserStatus::starting:
        return QStringLiteral("Checking for the extension…");
    case BrowserStatus::needsExtension:
        // The countdown follows either text, as in "Needs the extension, closes in 1:30".
        return (browser.supported() ? QStringLiteral("Needs the extension")
                                    : QStringLiteral("Vesko can't protect it yet")) +
               countdownSuffix(browser, now);
    case BrowserStatus::closing:
        return QStringLiteral("Closing…");
    case BrowserStatus::closedWithoutExtension:
        return QStringLiteral("Closed · Extension needed");
    case BrowserStatus::unsupported:
        return browser.running() ? QStringLiteral("Not supported yet, running")
                                 : QStringLiteral("Not supported yet");
    // Both statuses leave the switch for the shared texts below, where a pending setup comes
    // before the question of support.
    case BrowserStatus::notRunning:
    case BrowserStatus::notInstalled:
        break;
    }
    if (browser.setupPending()) {
        return QStringLiteral("Setup pending · Not running");
    }
    return browser.supported() ? QStringLiteral("Not running") : QStringLiteral("Not supported yet");
}

// Gives the buttons in two steps. A guarded browser running without the extension can be closed
// now, and a supported one can also get the extension. Otherwise a supported browser that is
// present gets a single button: adding the extension while it is not connected, or the private
// window setup once it is connected with private windows off. A connected browser without that gap
// gets none.
std::vector<BrowserAction> browserActions(const BrowserView& browser) {
    // A browser that needs the extension but is not guarded fails this test and falls through to
    // the rule below, which can offer the extension but no closing.
    if (browser.status() == BrowserStatus::needsExtension && browser.running() && browser.guarded()) {
        if (browser.supported()) {
            return {BrowserAction::addExtension, BrowserAction::closeNow};
        }
        return {BrowserAction::closeNow};
    }
    if (browser.supported() && (browser.installed() || browser.running() || browser.connected()) &&
        (!browser.connected() || browser.incognito() == false)) {
        return {browser.connected() ? BrowserAction::privateWindowSetup : BrowserAction::addExtension};
    }
    return {};
}

// Creates both signs and all three buttons once. setBrowser then shows or hides them, so a row can
// change its status without being rebuilt.
BrowserRow::BrowserRow(Actions actions, QWidget* parent)
    : GroupRow({}, {}, parent)
    , m_actions(std::move(actions)) {
    auto* sign = new QWidget;
    // As wide as the larger sign, so the title does not move when the dot gives way to the
    // attention sign.
    sign->setFixedWidth(12);
    auto* signLayout = new QHBoxLayout(sign);
    signLayout->setContentsMargins(0, 0, 0, 0);
    m_dot = new Dot(ColorRole::textTertiary, 7, sign);
    m_attention = new Attention(ColorRole::danger, 12, sign);
    signLayout->addWidget(m_dot, 0, Qt::AlignCenter);
    signLayout->addWidget(m_attention, 0, Qt::AlignCenter);
    setLeading(sign);
    titleLabel()->setTextStyle(textStyles::body.withWeight(600));

    auto* buttons = new QWidget;
    auto* buttonLayout = new QHBoxLayout(buttons);
    buttonLayout->setContentsMargins(0, 0, 0, 0);
    buttonLayout->setSpacing(6);
    m_add = rowButton(QStringLiteral("Add extension…"), "browserAdd", buttons);
    m_close = rowButton(QStringLiteral("Close now"), "browserClose", buttons);
    m_private = rowButton(QStringLiteral("Private window setup"), "browserPrivate", buttons);
    buttonLayout->addWidget(m_add);
    buttonLayout->addWidget(m_close);
    buttonLayout->addWidget(m_private);
    setTrailing(buttons);
}

void BrowserRow::setBrowser(const BrowserView& browser, const QDateTime& now, bool connected) {
    // The buttons are clicked long after this call, when the `browser` reference may be gone. They
    // read this member instead and so act on the entry the row was last given.
    m_browser = browser;
    const std::function<void()> add = [this] {
        if (m_browser && m_actions.add) {
            m_actions.add(*m_browser);
        }
    };
    // Both buttons run the same callback, and browserActions does not offer the two together. The
    // actions are set on each call because the connection may have come or gone.
    m_add->setAction(whileConnected(connected, add));
    m_private->setAction(whileConnected(connected, add));
    m_close->setAction(whileConnected(connected, std::function<void()>([this] {
                                          if (m_browser && m_actions.close) {
                                              m_actions.close(*m_browser);
                                          }
                                      })));
    setObjectName(QStringLiteral("browser-%1").arg(browser.id()));
    setTitle(browser.name());
    setSubtitle(browserStatusText(browser, now));
    const BrowserStatus status = browser.status();
    // A browser that needs the extension gets the stronger text colour, as its line may carry the
    // countdown.
    subtitleLabel()->setColorRole(status == BrowserStatus::needsExtension ? ColorRole::text
                                                                          : ColorRole::textSecondary);
    // Decides which of the two signs shows. A browser already closed for lack of the extension has
    // the danger colour too, but keeps the plain dot, since nothing is pending any more.
    const bool warning = status == BrowserStatus::needsExtension || status == BrowserStatus::closing;
    m_dot->setColorRole(browserStatusColor(status));
    m_attention->setColorRole(browserStatusColor(status));
    m_dot->setVisible(!warning);
    m_attention->setVisible(warning);
    const std::vector<BrowserAction> actions = browserActions(browser);
    const auto offers = [&actions](BrowserAction action) {
        return std::find(actions.begin(), actions.end(), action) != actions.end();
    };
    m_add->setVisible(offers(BrowserAction::addExtension));
    m_close->setVisible(offers(BrowserAction::closeNow));
    m_private->setVisible(offers(BrowserAction::privateWindowSetup));
    // Hides the container as well, so that a row without buttons leaves its full width to the
    // text.
    trailing()->setVisible(!actions.empty());
}

// Builds the fixed parts once and leaves what depends on the state to refresh(). The controller
// may be null; the page then shows no browsers and counts as not connected.
BrowsersPage::BrowsersPage(AgentController* controller, System* system, QWidget* parent)
    : VPage(new PageTitle(
                QStringLiteral("Browsers"),
                QStringLiteral("Vesko works inside your browsers. Each one needs the Vesko extension; "
                               "Vesko closes browsers that run without it.")),
            parent)
    , m_controller(controller)
    , m_system(system)
    , m_refresh(new CoalescedRefresh(this, [this] { refresh(); }))
    , m_now(new NowBuilder(this, [this] { refreshRows(); })) {
    setObjectName(QStringLiteral("browsersPage"));

    auto* listGap = new QWidget;
    listGap->setFixedHeight(24);
    addContent(listGap);
    m_list = new Group;
    m_list->setObjectName(QStringLiteral("browserList"));
    // Stays in the group for good, ahead of the browser rows; refreshRows shows it while the list
    // is empty.
    m_noBrowsers = new GroupRow(QStringLiteral("No browsers found"));
    m_noBrowsers->setObjectName(QStringLiteral("noBrowsers"));
    m_list->addRow(m_noBrowsers);
    m_rows = std::make_unique<KeyedRows<QString, BrowserRow>>(m_list->rowLayout(), 1);
    addContent(m_list);

    // The space is a widget of its own, so that it can be hidden together with the group below it.
    m_connectGap = new QWidget;
    m_connectGap->setFixedHeight(10);
    addContent(m_connectGap);
    m_connectGroup = new Group;
    // The title stays empty here because it names the browsers concerned, which refreshRows fills
    // in.
    m_connectRow = new GroupRow(
        {}, QStringLiteral("The extension talks to Vesko through a small file each browser reads."));
    m_connectRow->setObjectName(QStringLiteral("connectRow"));
    m_connect = new VButton(QStringLiteral("Connect"), ButtonKind::secondary);
    m_connect->setObjectName(QStringLiteral("connectBrowsers"));
    m_connectRow->setTrailing(m_connect);
    m_connectGroup->addRow(m_connectRow);
    addContent(m_connectGroup);

    addContent(new SectionLabel(QStringLiteral("When a browser runs without Vesko")));
    auto* guard = new Group;
    auto* graceRow = new GroupRow(
        kCloseAfter, QStringLiteral("Time to add the extension before Vesko closes the browser"));
    m_grace = new VDropdown<int>;
    m_grace->setObjectName(QStringLiteral("graceDropdown"));
    // These values and the ones refresh() accepts for the dropdown must be kept the same. A new
    // choice added here alone would be shown as 2 minutes.
    m_grace->setItems({{2, QStringLiteral("2 minutes")},
                       {5, QStringLiteral("5 minutes")},
                       {10, QStringLiteral("10 minutes")},
                       {0, QStringLiteral("Never (only remind)")}});
    m_grace->setAccessibleName(kCloseAfter);
    graceRow->setTrailing(m_grace);
    guard->addRow(graceRow);
    auto* unsupportedRow = new GroupRow(
        kBlockUnsupported, QStringLiteral("Browsers without a supported extension, after a short warning"));
    m_blockUnsupported = new VSwitch;
    m_blockUnsupported->setObjectName(QStringLiteral("blockUnsupported"));
    m_blockUnsupported->setAccessibleLabel(kBlockUnsupported);
    unsupportedRow->setTrailing(m_blockUnsupported);
    guard->addRow(unsupportedRow);
    addContent(guard);
    m_strictNote = new Note(QStringLiteral("A locked profile is running, so these can only get stricter."),
                            QMargins(0, 8, 0, 0));
    m_strictNote->setObjectName(QStringLiteral("strictNote"));
    addContent(m_strictNote);

    addContent(new SectionLabel(QStringLiteral("Add the extension")));
    auto* install = new Group;
    auto* installRow =
        new GroupRow(QStringLiteral("Set up Vesko in your browser"),
                     QStringLiteral("Use the setup guide to install or enable the extension."));
    auto* guide = new VButton(QStringLiteral("Setup guide"), ButtonKind::secondary);
    guide->setObjectName(QStringLiteral("setupGuide"));
    // The guide is not tied to a browser in the list, so it gets an entry made up on the spot that
    // holds nothing but an id. The view receives its own shared copy of the JSON, which outlasts
    // this function.
    guide->setAction([this] {
        const Json chrome = Json{{"id", "chrome"}};
        showSetupGuide(this, m_system, BrowserView(std::make_shared<const Json>(chrome), 0));
    });
    installRow->setTrailing(guide);
    install->addRow(installRow);
    addContent(install);

    if (m_controller) {
        m_refresh->watch(m_controller.data(), &AgentController::changed);
    }
    // Fills the page at once; without this call it would stay blank until the controller reports
    // its first change.
    refresh();
}

BrowsersPage::~BrowsersPage() = default;

// Brings the whole page in line with the controller: whether input works, what the controls do,
// the settings shown and last the rows. Safe to repeat, since it replaces actions and values
// rather than adding to them.
void BrowsersPage::refresh() {
    const bool connected = m_controller && m_controller->isConnected();
    // Pointer input falls through to the viewport, which ignores it; wheel scrolling still works.
    widget()->setAttribute(Qt::WA_TransparentForMouseEvents, !connected);
    // The action runs later than this call, so it looks at the controller again before using it.
    // The same goes for the other actions set here.
    m_connect->setAction(whileConnected(connected, std::function<void()>([this] {
                                            if (m_controller) {
                                                report(this, m_controller->registerBrowsers());
                                            }
                                        })));
    m_grace->setOnSelected(whileConnected(
        connected, std::function<void(const int&)>([this](const int& minutes) { setGrace(minutes); })));
    m_blockUnsupported->setOnChanged(
        whileConnected(connected, std::function<void(bool)>([this](bool value) {
                           if (m_controller) {
                               // Passes the switch alone; the empty second value stands for the
                               // grace time, which was not touched. setGrace does the reverse.
                               report(this, m_controller->setGuard(value, std::nullopt));
                           }
                       })));

    const std::optional<AgentState> state = m_controller ? m_controller->state() : std::nullopt;
    // Starts from default settings, which stay in use when there is no state or its guard part
    // can't be read, so the page still draws. The strict flag is read separately and does not
    // depend on that.
    GuardSettings guard;
    bool strict = false;
    if (state) {
        try {
            guard = state->guard();
        } catch (const std::exception& error) {
            qWarning().noquote() << "The agent's guard settings could not be read:" << error.what();
        }
        strict = state->strict();
    }
    const int grace = guard.graceMinutes();
    // The dropdown can show just its own items, so another number of minutes, such as 7, appears
    // as 2.
    m_grace->setValue(grace == 2 || grace == 5 || grace == 10 || grace == 0 ? grace : 2);
    m_blockUnsupported->setValue(guard.blockUnsupported());
    m_strictNote->setVisible(strict);
    refreshRows();
}

// Redraws what depends on the time or the list of browsers. It is called at the end of refresh()
// and by the ticker, so it reads the state and the connection afresh instead of taking them from
// refresh().
void BrowsersPage::refreshRows() {
    const std::optional<AgentState> state = m_controller ? m_controller->state() : std::nullopt;
    const std::vector<BrowserView> shown = state ? shownBrowsers(*state) : std::vector<BrowserView>{};
    // Deadlines and the current time both come from the state, so the countdown compares like with
    // like. The system clock stands in when there is no state, and then there are no rows to use
    // it.
    const QDateTime now = state ? state->now() : QDateTime::currentDateTime();
    const bool connected = m_controller && m_controller->isConnected();
    m_noBrowsers->setVisible(shown.empty());
    // Rows are matched by browser id, so a browser that stays in the list can keep its widget
    // while its text and buttons change.
    m_rows->reconcile(
        shown, [](const BrowserView& browser) { return browser.id(); },
        [this](const BrowserView&) {
            // The callbacks get the browser from the row when a button is clicked, so the entry
            // that led to the row's creation is not needed and its parameter has no name.
            return new BrowserRow(
                {.add = [this](const BrowserView& browser) { showAddExtension(this, m_system, browser); },
                 .close =
                     [this](const BrowserView& browser) {
                         if (m_controller) {
                             report(this, m_controller->closeBrowser(browser.id()));
                         }
                     }});
        },
        [&now, connected](BrowserRow* row, const BrowserView& browser) {
            row->setBrowser(browser, now, connected);
        });

    const std::vector<BrowserView> unconnected = unconnectedBrowsers(shown);
    QStringList names;
    for (const BrowserView& browser : unconnected) {
        names.append(browser.name());
    }
    // Two browsers A and B give "Vesko isn't connected to A, B yet". With none the title has a gap
    // in it, but the group is hidden just below.
    m_connectRow->setTitle(
        QStringLiteral("Vesko isn't connected to %1 yet").arg(names.join(QStringLiteral(", "))));
    m_connectGap->setVisible(!unconnected.empty());
    m_connectGroup->setVisible(!unconnected.empty());

    // Ticks while at least one shown browser has a deadline. The check runs on each redraw, so the
    // ticker stops by itself once the last countdown is gone.
    m_now->setTicking(std::any_of(shown.begin(), shown.end(),
                                  [](const BrowserView& browser) { return browser.deadline().has_value(); }));
}

// The empty first value leaves the setting for unsupported browsers out of the request.
void BrowsersPage::setGrace(int minutes) {
    if (m_controller) {
        report(this, m_controller->setGuard(std::nullopt, minutes));
    }
}

} // namespace vesko
