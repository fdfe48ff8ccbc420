/*
 * Shows the sheets that ask the user to add the extension: a prompt about one browser, or a list
 * of browsers whose setup is pending. BrowserOverlays::show() takes the latest state and keeps at
 * most one of the two open, the prompt going first. The prompt's headline, message and buttons are
 * worked out by free functions from the browser's status, the time left and whether adding has
 * begun; refresh() puts the results into widgets that are created once. Button presses close the
 * sheet and then reach the owner through callbacks, while adding the extension runs as a coroutine
 * that may outlast the sheet.
 */
#include "browser_prompt.h"

#include "vesko_desktop/format.h"
#include "vesko_desktop/system.h"
#include "vesko_desktop/theme.h"
#include "vesko_desktop/ui/controls/accessibility.h"
#include "vesko_desktop/ui/controls/flow_layout.h"
#include "vesko_desktop/ui/controls/now_builder.h"
#include "vesko_desktop/ui/controls/signs.h"
#include "vesko_desktop/ui/controls/text_label.h"
#include "vesko_desktop/ui/dialogs.h"
#include "vesko_desktop/ui/overlay_host.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QtDebug>
#include <chrono>
#include <exception>

namespace vesko {

namespace {

bool isClosed(const BrowserView& browser) {
    return browser.status() == BrowserStatus::closedWithoutExtension;
}

bool isClosing(const BrowserView& browser) {
    return browser.status() == BrowserStatus::closing;
}

// Measured from the state's own now(), not from the system clock: a deadline 90 seconds after it
// passes 90000 ms to the formatter. No deadline gives no text, and promptMessage() then picks the
// wording without a time.
std::optional<QString> countdownTo(const BrowserView& browser, const AgentState& state) {
    const auto deadline = browser.deadline();
    if (!deadline) {
        return std::nullopt;
    }
    return countdown(std::chrono::milliseconds(state.now().msecsTo(*deadline)));
}

constexpr int kSheetWidth = 500;
constexpr int kPendingContentWidth = 360;

// Asks for its content's whole height, and scrolls once the dialog is given less.
class FittingScroll : public QScrollArea {
public:
    explicit FittingScroll(QWidget* parent)
        : QScrollArea(parent) {
        // Tab goes to the buttons inside; the scroll area itself has no focus ring to show.
        setFocusPolicy(Qt::NoFocus);
    }

    // Reads the content directly, so setWidget must have been called before a layout asks for a
    // size.
    QSize sizeHint() const override { return {widget()->width(), contentHeight()}; }
    bool hasHeightForWidth() const override { return true; }
    // The offered width is ignored: the content is given a fixed width where this class is used,
    // so its height does not depend on the dialog's.
    int heightForWidth(int) const override { return contentHeight(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The content's new height reaches the dialog's layout.
        if (watched == widget() && event->type() == QEvent::LayoutRequest) {
            // QScrollArea already watches the widget it is given, so no filter has to be
            // installed. A changed layout inside the content would otherwise resize only the
            // content and leave the dialog at its old height. The event still goes on to the base
            // class, which does that inner resizing.
            updateGeometry();
        }
        return QScrollArea::eventFilter(watched, event);
    }

private:
    // Wrapped text gets taller as it gets narrower, so the height is taken at the content's actual
    // width where the content supports that; the size hint alone could assume another width.
    int contentHeight() const {
        const QWidget* content = widget();
        return content->hasHeightForWidth() ? content->heightForWidth(content->width())
                                            : content->sizeHint().height();
    }
};

// Assistive technology reads a sheet out when it appears, the way it reads the message bar.
void announce(QWidget* sheet) {
    // The role comes first: an interface created for the announcement takes the role it finds at
    // that moment.
    setKitAccessibleRole(sheet, QAccessible::AlertMessage);
    announceAlert(sheet);
}

} // namespace

// Closed and closing are tested before `adding`, so a browser that starts closing while the user
// follows the steps gets the closing headline and not "Add Vesko to …".
QString promptHeadline(const BrowserView& browser, bool adding) {
    const QString name = browser.name();
    if (isClosed(browser)) {
        return QStringLiteral("Vesko closed %1").arg(name);
    }
    if (isClosing(browser)) {
        return QStringLiteral("Vesko is closing %1").arg(name);
    }
    if (!adding) {
        return QStringLiteral("%1 is running without Vesko").arg(name);
    }
    return QStringLiteral("Add Vesko to %1").arg(name);
}

// The status decides first, then whether the browser is supported, then `adding`, and last whether
// there is a countdown. Closed and closing browsers never mention the time left, and `adding`
// makes no difference to an unsupported one.
QString promptMessage(const BrowserView& browser, bool adding, const std::optional<QString>& countdown) {
    const QString name = browser.name();
    if (isClosed(browser)) {
        return QStringLiteral(
                   "Add the Vesko extension before browsing in %1. The setup guide explains how to "
                   "install it and protect private windows.")
            .arg(name);
    }
    if (isClosing(browser)) {
        return QStringLiteral("%1 ran without the Vesko extension, so Vesko is closing it. Add the extension "
                              "before you open %1 again.")
            .arg(name);
    }
    if (browser.supported()) {
        if (adding) {
            return countdown
                       ? QStringLiteral("Vesko closes %1 in %2 if it's still missing.").arg(name, *countdown)
                       : QStringLiteral("Vesko notices as soon as it's added.");
        }
        // Passing both values to one arg() call fills the places in a single pass: each %1 gets
        // the name, and a name that itself contains "%2" is not filled in again.
        return countdown
                   ? QStringLiteral("Add the Vesko extension to %1. If it's still missing, Vesko closes %1 "
                                    "in %2.")
                         .arg(name, *countdown)
                   : QStringLiteral("Add the Vesko extension to %1, so Vesko can filter it.").arg(name);
    }
    return countdown
               ? QStringLiteral("Vesko can't protect %1 yet, so it closes %1 in %2. Use a browser that "
                                "has the Vesko extension.")
                     .arg(name, *countdown)
               : QStringLiteral("Vesko can't protect %1 yet. Use a browser that has the Vesko extension.")
                     .arg(name);
}

// Lists the buttons in the order they stand on the sheet. A supported browser that is running gets
// "Not now", "Close … now" and "Add extension…"; once adding has begun, "Hide", "Close … now" and
// "Open Extensions page again". A closing browser gets "OK" alone, and a closed one that is
// supported gets "OK" and the add button. A dismiss button is there in each case, which refresh()
// relies on.
std::vector<PromptButton> promptButtons(const BrowserView& browser, bool adding) {
    const bool closed = isClosed(browser);
    const bool closing = isClosing(browser);
    std::vector<PromptButton> buttons;
    const QString dismiss = closing || closed ? QStringLiteral("OK")
                            : adding          ? QStringLiteral("Hide")
                                              : QStringLiteral("Not now");
    buttons.push_back({PromptButton::Role::dismiss, dismiss, ButtonKind::secondary});
    if (!closing && !closed) {
        buttons.push_back({PromptButton::Role::close, QStringLiteral("Close %1 now").arg(browser.name()),
                           ButtonKind::secondary});
    }
    if (browser.supported() && !closing) {
        if (adding) {
            buttons.push_back({PromptButton::Role::addAgain, QStringLiteral("Open Extensions page again"),
                               ButtonKind::secondary});
        } else {
            buttons.push_back(
                {PromptButton::Role::add, QStringLiteral("Add extension…"), ButtonKind::primary});
        }
    }
    return buttons;
}

// The steps are built from m_browser because the parameter has been moved from by then. Members
// are initialised in the order of their declaration, so m_browser has to stay declared before
// m_steps. Labels and buttons start out empty and get their texts from the refresh() at the end.
BrowserPrompt::BrowserPrompt(BrowserView browser, AgentState state, System* system, Actions actions,
                             QWidget* parent)
    : QWidget(parent)
    , m_browser(std::move(browser))
    , m_state(std::move(state))
    , m_system(system)
    , m_actions(std::move(actions))
    , m_now(new NowBuilder(this, [this] { refresh(); }))
    , m_sign(new Attention(ColorRole::warning, 14, this))
    , m_headline(new TextLabel({}, textStyles::heading, this))
    , m_steps(new AddExtensionSteps(AddingExtension{m_browser, false}, this))
    , m_stepsGap(new QWidget(this))
    , m_message(new TextLabel({}, textStyles::message, this))
    , m_dismiss(new VButton({}, ButtonKind::secondary, this))
    , m_close(new VButton({}, ButtonKind::secondary, this))
    , m_add(new VButton({}, ButtonKind::primary, this)) {
    setObjectName(QStringLiteral("browserPrompt"));
    m_headline->setObjectName(QStringLiteral("promptHeadline"));
    m_message->setObjectName(QStringLiteral("promptMessage"));
    m_dismiss->setObjectName(QStringLiteral("promptDismiss"));
    m_close->setObjectName(QStringLiteral("promptClose"));
    m_add->setObjectName(QStringLiteral("promptAdd"));
    m_stepsGap->setFixedHeight(10);
    m_dismiss->setAction([this] {
        if (m_actions.dismiss) {
            m_actions.dismiss();
        }
    });
    m_close->setAction([this] {
        if (m_actions.close) {
            m_actions.close();
        }
    });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 22, 24, 18);
    layout->setSpacing(0);
    auto* header = new QHBoxLayout;
    header->setSpacing(10);
    header->addWidget(m_sign, 0, Qt::AlignVCenter);
    header->addWidget(m_headline, 1);
    layout->addLayout(header);
    layout->addSpacing(10);
    layout->addWidget(m_steps);
    layout->addWidget(m_stepsGap);
    layout->addWidget(m_message);
    layout->addSpacing(22);
    // Right-aligned, wrapping onto a second line when a long browser name leaves no room.
    auto* buttons = new QWidget(this);
    auto* flow = new FlowLayout(buttons, 8, 8, Qt::AlignRight);
    // The same order as in promptButtons(): dismiss, close, add. The buttons move to the row
    // widget, so the flow layout places them among their siblings.
    for (VButton* button : {m_dismiss, m_close, m_add}) {
        button->setParent(buttons);
        flow->addWidget(button);
    }
    layout->addWidget(buttons);
    refresh();
}

BrowserPrompt::~BrowserPrompt() = default;

// For news about the same episode. m_adding and m_opening are kept, so a status update does not
// throw the user back from the steps to the first view; a new episode gets a new prompt from
// BrowserOverlays.
void BrowserPrompt::setBrowser(BrowserView browser, AgentState state) {
    m_browser = std::move(browser);
    m_state = std::move(state);
    refresh();
}

// Derives the whole sheet from m_browser, m_state, m_adding and m_opening. It runs after a change
// to any of these and on the ticks of m_now, so it must not start anything or depend on how often
// it is called.
void BrowserPrompt::refresh() {
    const bool adding = m_adding.has_value();
    const bool closing = isClosing(m_browser);
    const bool danger = closing || isClosed(m_browser);
    m_sign->setColorRole(danger ? ColorRole::danger : ColorRole::warning);
    m_headline->setText(promptHeadline(m_browser, adding));
    setAccessibleName(m_headline->text());
    // A closing browser hides the steps even when adding has begun; a closed one keeps them, since
    // the extension can still be added then.
    const bool showSteps = adding && !closing;
    if (showSteps) {
        m_steps->setAdding(AddingExtension{m_browser, m_adding->opened});
    }
    m_steps->setVisible(showSteps);
    m_stepsGap->setVisible(showSteps);
    m_message->setText(promptMessage(m_browser, adding, countdownTo(m_browser, m_state)));

    // Each button is shown or hidden only when that changes: hiding a focused button, even for a moment
    // on every tick of the countdown, would send the keyboard focus on past it.
    bool showClose = false;
    bool showAdd = false;
    for (const PromptButton& button : promptButtons(m_browser, adding)) {
        switch (button.role) {
        case PromptButton::Role::dismiss:
            m_dismiss->setText(button.label);
            break;
        case PromptButton::Role::close:
            m_close->setText(button.label);
            showClose = true;
            break;
        // Both roles share one widget, which takes over the label and the kind: primary for "Add
        // extension…", secondary for "Open Extensions page again".
        case PromptButton::Role::add:
        case PromptButton::Role::addAgain:
            m_add->setText(button.label);
            m_add->setKind(button.kind);
            showAdd = true;
            break;
        }
    }
    m_close->setVisible(showClose);
    m_add->setVisible(showAdd);
    // "Add extension…" stays disabled once Safari's settings are being opened.
    const bool enabled = adding || !m_opening;
    // At first m_opening is false and the button works. While the settings open, m_opening is true
    // and m_adding is empty, so the button loses its action. Once m_adding is set the button works
    // again, although m_opening stays true. The action is set only on a disabled button, so ticks
    // leave a working one alone.
    if (enabled && !m_add->isEnabled()) {
        m_add->setAction([this] { add(); });
    } else if (!enabled) {
        m_add->setAction({});
    }
    // Without a deadline no text depends on the time, so the ticking stops.
    m_now->setTicking(m_browser.deadline().has_value());
    // A new message may wrap onto more or fewer lines, so the layer has to ask for the sheet's
    // height again.
    updateGeometry();
}

// Runs for both "Add extension…" and "Open Extensions page again". A setup guide browser leaves
// the prompt as it is. For Safari the result is stored even when opening failed: `opened` is then
// false, and the steps tell the user how to get to the settings by hand.
QCoro::Task<> BrowserPrompt::add() {
    const QPointer<BrowserPrompt> guard(this);
    if (usesSetupGuide(m_browser)) {
        co_await showSetupGuide(this, m_system, m_browser);
        co_return;
    }
    // Set and shown before the wait, so a second press cannot open the settings twice while the
    // first attempt is still running.
    m_opening = true;
    refresh();
    AddingExtension adding = co_await startAddingExtension(m_system, m_browser);
    // The prompt can be closed and destroyed during the wait; without this check the lines below
    // would write to a dead object.
    if (!guard) {
        co_return;
    }
    m_adding = std::move(adding);
    refresh();
}

// `surface`, with a hairline on the left, right and bottom; square at the top, where it hangs.
void BrowserPrompt::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const VeskoColors& colors = VeskoColors::of(this);
    // A pen one unit wide is centred on its path, so the half-unit inset puts the line on whole
    // pixels. A 500 by 200 sheet gives a box from 0.5 to 499.5 across and from -1 to 199.5 down.
    // The path starts and ends at the top corners and is not closed, so the outline has no top
    // edge, while filling joins the two ends. The arcs' 24-wide squares round the bottom corners
    // by 12.
    const QRectF box = QRectF(rect()).adjusted(0.5, -1, -0.5, -0.5);
    QPainterPath path;
    path.moveTo(box.topLeft());
    path.lineTo(box.left(), box.bottom() - 12);
    path.arcTo(QRectF(box.left(), box.bottom() - 24, 24, 24), 180, 90);
    path.lineTo(box.right() - 12, box.bottom());
    path.arcTo(QRectF(box.right() - 24, box.bottom() - 24, 24, 24), 270, 90);
    path.lineTo(box.topRight());
    painter.fillPath(path, colors.surface);
    painter.setPen(QPen(colors.hairline, 1));
    painter.drawPath(path);
}

// Builds the fixed parts once: the title, a scroll area with the introduction and the rows, and
// "Not now". The rows themselves come from setBrowsers(), which needs m_rows and the scroll area,
// so it is called last.
PendingBrowserSetup::PendingBrowserSetup(std::vector<BrowserView> browsers, System* system,
                                         std::function<void()> dismiss, QWidget* parent)
    : DialogFrame(parent)
    , m_system(system)
    , m_list(new QWidget) {
    setObjectName(QStringLiteral("pendingSetup"));
    const QString title = QStringLiteral("Browser setup pending");
    setAccessibleName(title);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 22, 24, 18);
    layout->setSpacing(0);
    auto* titleLabel = new TextLabel(title, textStyles::heading, this);
    titleLabel->setObjectName(QStringLiteral("dialogTitle"));
    layout->addWidget(titleLabel);
    layout->addSpacing(8);

    auto* content = new QWidget;
    content->setFixedWidth(kPendingContentWidth);
    auto* contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->setSpacing(0);
    contentLayout->addWidget(
        new TextLabel(QStringLiteral("Finish setting up Vesko in these browsers before you use them."),
                      textStyles::message, content));
    contentLayout->addSpacing(12);
    auto* rows = new QVBoxLayout(m_list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    contentLayout->addWidget(m_list);
    auto* scroll = new FittingScroll(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(content);
    // QScrollArea::setWidget turns on background filling for its content, so this is switched off
    // after that call; the dialog's own surface then shows through.
    scroll->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    layout->addWidget(scroll, 1);
    m_rows = std::make_unique<KeyedRows<QString>>(rows);
    layout->addSpacing(22);

    auto* notNow = new VButton(QStringLiteral("Not now"), ButtonKind::secondary, this);
    notNow->setObjectName(QStringLiteral("pendingNotNow"));
    // The callback is moved into the button's action and may be empty, hence the test when the
    // button is pressed.
    notNow->setAction([dismiss = std::move(dismiss)] {
        if (dismiss) {
            dismiss();
        }
    });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(notNow);
    layout->addLayout(buttons);
    setBrowsers(std::move(browsers));
}

PendingBrowserSetup::~PendingBrowserSetup() = default;

// Rows are matched by browser id. A row is built without any browser data; its name, its object
// name and the action of its button are set in the last function, so they can be renewed without
// building the row again. The object names given to the children are what that function finds them
// by.
void PendingBrowserSetup::setBrowsers(std::vector<BrowserView> browsers) {
    m_rows->reconcile(
        browsers, [](const BrowserView& browser) { return browser.id(); },
        [this](const BrowserView&) {
            auto* row = new QWidget(m_list);
            auto* rowLayout = new QHBoxLayout(row);
            rowLayout->setContentsMargins(0, 6, 0, 6);
            auto* name = new TextLabel({}, textStyles::body, row);
            name->setObjectName(QStringLiteral("pendingName"));
            name->setSingleLine(true);
            auto* setUp = new VButton(QStringLiteral("Set up"), ButtonKind::secondary, row);
            setUp->setObjectName(QStringLiteral("pendingSetUp"));
            rowLayout->addWidget(name, 1, Qt::AlignVCenter);
            rowLayout->addWidget(setUp);
            return row;
        },
        [this](QWidget* row, const BrowserView& browser) {
            row->setObjectName(QStringLiteral("pendingSetup-%1").arg(browser.id()));
            row->findChild<TextLabel*>(QStringLiteral("pendingName"))->setText(browser.name());
            row->findChild<VButton*>(QStringLiteral("pendingSetUp"))->setAction([this, browser] {
                // The returned task is dropped on purpose: a QCoro task starts at once and runs to
                // its end without being held. The lambda's own copy of the browser keeps it
                // independent of the list passed in.
                showAddExtension(this, m_system, browser);
            });
        });
    // The number of rows may have changed, so the scroll area's height is asked for again and the
    // sheet can grow or shrink with it.
    if (auto* scroll = findChild<QScrollArea*>()) {
        scroll->updateGeometry();
    }
}

// As a child of the context, this object is destroyed together with it.
BrowserOverlays::BrowserOverlays(QWidget* context, System* system, Actions actions)
    : QObject(context)
    , m_context(context)
    , m_system(system)
    , m_actions(std::move(actions)) {}

BrowserOverlays::~BrowserOverlays() {
    // The shell is being taken down: its sheets go with it at once. Closing them would hand the focus
    // back to a widget of the shell that is going too.
    delete m_promptLayer.data();
    delete m_pendingLayer.data();
}

// Called with the full current state each time. A prompt needs both a browser and a state; if
// either is missing, the pending list has its turn, and with an empty list both sheets are closed.
// A sheet that is already open is updated in place where possible, which keeps its widgets and the
// user's progress.
void BrowserOverlays::show(const std::optional<BrowserView>& promptBrowser,
                           const std::optional<AgentState>& state,
                           const std::vector<BrowserView>& pendingSetup) {
    if (!m_context) {
        return;
    }
    if (promptBrowser && state) {
        closePending();
        // The episode tells a repeat from a new occasion: with the same one the open prompt just
        // takes the new data, while another replaces it, even for the same browser.
        if (m_prompt && m_prompt->episode() == promptBrowser->episode()) {
            m_prompt->setBrowser(*promptBrowser, *state);
            return;
        }
        closePrompt();
        // A copy for the callbacks below, which run long after the caller's optional may have
        // changed. They report the browser as it was when this prompt was made.
        const BrowserView browser = *promptBrowser;
        // The prompt goes at once; the shell's own rebuild and the agent's reply come later.
        auto* prompt = new BrowserPrompt(browser, *state, m_system,
                                         {.close =
                                              [this, browser] {
                                                  closePrompt();
                                                  if (m_actions.close) {
                                                      m_actions.close(browser);
                                                  }
                                              },
                                          .dismiss =
                                              [this, browser] {
                                                  closePrompt();
                                                  if (m_actions.dismiss) {
                                                      m_actions.dismiss(browser);
                                                  }
                                              }});
        m_prompt = prompt;
        // Not dismissible, so it goes through its own buttons or a later show(). It hangs from the
        // top of the page area without a margin, which is why its painting leaves out the top
        // edge.
        m_promptLayer =
            OverlayHost::of(m_context)->push(prompt, LayerOptions{.dismissible = false,
                                                                  .placement = LayerPlacement::top,
                                                                  .anchor = LayerAnchor::pageArea,
                                                                  .band = LayerBand::pageSheet,
                                                                  .minWidth = kSheetWidth,
                                                                  .maxWidth = kSheetWidth,
                                                                  .margin = 0});
        announce(prompt);
        return;
    }
    closePrompt();
    if (pendingSetup.empty()) {
        closePending();
        return;
    }
    if (m_pending) {
        m_pending->setBrowsers(pendingSetup);
        return;
    }
    auto* pending = new PendingBrowserSetup(pendingSetup, m_system, [this] {
        // Closed before the owner hears of it, so if the callback leads to another show(),
        // m_pending is already null and the old sheet is not updated.
        closePending();
        if (m_actions.dismissSetup) {
            m_actions.dismissSetup();
        }
    });
    m_pending = pending;
    // The content's 360 plus 24 of dialog margin on either side makes 408, so the scroll area is
    // exactly as wide as its content.
    m_pendingLayer =
        OverlayHost::of(m_context)->push(pending, LayerOptions{.dismissible = false,
                                                               .anchor = LayerAnchor::pageArea,
                                                               .band = LayerBand::pageSheet,
                                                               .minWidth = kPendingContentWidth + 48,
                                                               .maxWidth = kPendingContentWidth + 48});
    announce(pending);
}

// Null while no prompt is open.
BrowserPrompt* BrowserOverlays::prompt() const {
    return m_prompt;
}

PendingBrowserSetup* BrowserOverlays::pendingSetup() const {
    return m_pending;
}

// Does nothing when no prompt is open, so show() can call it without asking. Both pointers are
// cleared at once and not left to the layer's destruction; the next show() therefore builds a new
// prompt even for the same episode.
void BrowserOverlays::closePrompt() {
    if (m_promptLayer) {
        m_promptLayer->close();
    }
    m_promptLayer = nullptr;
    m_prompt = nullptr;
}

// The counterpart for the pending list, with the same rule: after this call show() starts a new
// sheet.
void BrowserOverlays::closePending() {
    if (m_pendingLayer) {
        m_pendingLayer->close();
    }
    m_pendingLayer = nullptr;
    m_pending = nullptr;
}

} // namespace vesko
