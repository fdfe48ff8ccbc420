/*
 * Leads the user through adding the extension to one browser. Safari has its extension settings
 * opened and then gets a dialog with the steps to take; for other browsers a setup guide is
 * opened, and a dialog with its address appears only when that did not work. Both flows are
 * coroutines that wait on the system, and the context widget can be destroyed meanwhile, so they
 * hold it in a QPointer and look at it again before they build a dialog.
 */
#include "add_extension.h"

#include "vesko_desktop/system.h"
#include "vesko_desktop/ui/controls/buttons.h"
#include "vesko_desktop/ui/controls/text_label.h"
#include "vesko_desktop/ui/dialogs.h"
#include "vesko_desktop/ui/overlay_host.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>
#include <QtDebug>
#include <exception>

namespace vesko {

namespace {

// The pointer turns null when the widget is destroyed; a widget that still exists but is hidden,
// itself or through a parent, counts as off screen too.
bool onScreen(const QPointer<QWidget>& context) {
    return context && context->isVisible();
}

// A dialog frame with the title, the body and one right-aligned button that closes it.
DialogFrame* dialogWith(const QString& title, QWidget* body, int bodyGap, int buttonGap, VButton* button) {
    // The body and the button may come without a parent: adding them to the frame's layouts makes
    // them its children, so the frame owns them from then on.
    auto* frame = new DialogFrame;
    auto* titleLabel = new TextLabel(title, textStyles::heading, frame);
    titleLabel->setObjectName(QStringLiteral("dialogTitle"));
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(24, 22, 24, 18);
    layout->setSpacing(0);
    layout->addWidget(titleLabel);
    layout->addSpacing(bodyGap);
    layout->addWidget(body);
    layout->addSpacing(buttonGap);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(button);
    layout->addLayout(buttons);
    frame->setAccessibleName(title);
    return frame;
}

// Shows the dialog in a window layer of `width` and completes when its button or a dismissal closes it.
QCoro::Task<> showDialog(QWidget* context, DialogFrame* dialog, VButton* button, int width) {
    // The same minimum and maximum fix the width, so a long title or address wraps instead of
    // widening the dialog.
    OverlayLayer* layer =
        OverlayHost::of(context)->push(dialog, LayerOptions{.minWidth = width, .maxWidth = width});
    // The button gets its action only here, because the callback that answers the layer comes from
    // awaitLayer.
    co_await awaitLayer(layer, false, [button](const LayerAnswer<bool>& answer) {
        button->setAction([answer] { answer(true); });
    });
}

} // namespace

// An exact match on the id: any other spelling, such as "Safari", would count as a setup guide
// browser.
bool usesSetupGuide(const BrowserView& browser) {
    return browser.id() != QLatin1String("safari");
}

// Takes the browser by value, since the coroutine can outlive the caller's argument. A null system
// skips the await and leaves `opened` false; a std::exception is logged and does the same, so
// callers need to handle just one kind of failure.
QCoro::Task<AddingExtension> startAddingExtension(System* system, BrowserView browser) {
    bool opened = false;
    try {
        // Without openers (a screen built for a picture or a test) nothing can be opened.
        opened = system && co_await system->openExtensionsPage(browser.id());
    } catch (const std::exception& error) {
        qWarning().noquote() << "Could not open the extension settings:" << error.what();
    }
    // Moved only now, because the call above still needed the browser's id.
    co_return AddingExtension{std::move(browser), opened};
}

QCoro::Task<> showAddExtension(QWidget* context, System* system, BrowserView browser) {
    const QPointer<QWidget> guard(context);
    if (usesSetupGuide(browser)) {
        co_await showSetupGuide(context, system, std::move(browser));
        co_return;
    }
    const AddingExtension adding = co_await startAddingExtension(system, browser);
    // Opening the settings may have taken a while. If the context has gone or been hidden since,
    // the flow ends here, before any widget is created.
    if (!onScreen(guard)) {
        co_return;
    }
    auto* done = new VButton(QStringLiteral("Done"), ButtonKind::primary);
    done->setObjectName(QStringLiteral("addExtensionDone"));
    DialogFrame* dialog = dialogWith(QStringLiteral("Add Vesko to %1").arg(adding.browser.name()),
                                     new AddExtensionSteps(adding), 14, 20, done);
    dialog->setObjectName(QStringLiteral("addExtensionDialog"));
    co_await showDialog(guard, dialog, done, 480);
}

QCoro::Task<> showSetupGuide(QWidget* context, System* system, BrowserView browser) {
    const QPointer<QWidget> guard(context);
    const QString id = browser.id();
    // With a null system nothing is awaited and `opened` is false, so the address dialog is the
    // result as long as the context is on screen.
    const bool opened = system && co_await system->openBrowserSetupGuide(id);
    if (opened || !onScreen(guard)) {
        co_return;
    }
    // The address is built from the build settings and fixed paths, never from the agent's text.
    auto* address = new QLabel(
        browserSetupGuide(id, system ? system->sites() : GuideSites::fromBuildSettings()).toString());
    address->setObjectName(QStringLiteral("setupGuideAddress"));
    address->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Selecting text by keyboard needs the label to take focus, which a plain QLabel does not do
    // by itself.
    address->setFocusPolicy(Qt::StrongFocus);
    address->setWordWrap(true);
    // Starts from the label's own font and changes just the pixel size, so family and weight stay
    // as they were.
    QFont font = address->font();
    font.setPixelSize(textStyles::body.pixelSize);
    address->setFont(font);
    auto* done = new VButton(QStringLiteral("Done"), ButtonKind::plain);
    done->setObjectName(QStringLiteral("setupGuideDone"));
    DialogFrame* dialog = dialogWith(QStringLiteral("Open the browser setup guide"), address, 12, 18, done);
    dialog->setObjectName(QStringLiteral("setupGuideDialog"));
    co_await showDialog(guard, dialog, done, 400);
}

Steps::Steps(const QStringList& steps, QWidget* parent)
    : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    setSteps(steps);
}

// Reuses the rows that exist and adds or removes them at the end only. Going from two steps to
// three keeps rows 1 and 2 and appends a third; that is why a row's number, set once when it is
// built, stays right.
void Steps::setSteps(const QStringList& steps) {
    if (steps == m_steps && layout()->count() == steps.size()) {
        return;
    }
    m_steps = steps;
    auto* column = static_cast<QVBoxLayout*>(layout());
    while (column->count() > steps.size()) {
        // takeAt hands the item over to the caller, and deleting a layout item does not delete its
        // widget, so both are deleted, the widget first while the item can still name it.
        QLayoutItem* item = column->takeAt(column->count() - 1);
        delete item->widget();
        delete item;
    }
    while (column->count() < steps.size()) {
        auto* row = new QWidget(this);
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 6);
        rowLayout->setSpacing(0);
        // The row is not in the column yet, so the count is one behind: 0 rows give "1.", 1 row
        // gives "2.".
        auto* number =
            new TextLabel(QStringLiteral("%1.").arg(column->count() + 1), textStyles::message, row);
        number->setFixedWidth(22);
        number->setObjectName(QStringLiteral("stepNumber"));
        auto* text = new TextLabel({}, textStyles::message.withColor(ColorRole::text), row);
        text->setObjectName(QStringLiteral("stepText"));
        rowLayout->addWidget(number, 0, Qt::AlignTop);
        rowLayout->addWidget(text, 1, Qt::AlignTop);
        column->addWidget(row);
    }
    // Texts are written for old and new rows alike. The label is found by its object name, so that
    // name must match the one given above.
    for (int i = 0; i < steps.size(); ++i) {
        column->itemAt(i)->widget()->findChild<TextLabel*>(QStringLiteral("stepText"))->setText(steps[i]);
    }
}

AddExtensionSteps::AddExtensionSteps(const AddingExtension& adding, QWidget* parent)
    : QWidget(parent)
    , m_steps(new Steps({}, this))
    , m_line(new TextLabel(QStringLiteral("Install Vesko from the Chrome Web Store or Firefox Add-ons."),
                           textStyles::message, this)) {
    setObjectName(QStringLiteral("addExtensionSteps"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_steps);
    layout->addWidget(m_line);
    setAdding(adding);
}

// Shows either the steps or the single line. For browsers other than Safari the steps are just
// hidden and keep their earlier texts, so read them through texts().
void AddExtensionSteps::setAdding(const AddingExtension& adding) {
    const bool safari = !usesSetupGuide(adding.browser);
    m_steps->setVisible(safari);
    m_line->setVisible(!safari);
    if (!safari) {
        return;
    }
    m_steps->setSteps({
        adding.opened
            ? QStringLiteral("In Safari's Settings › Extensions, which just opened, turn on Vesko.")
            : QStringLiteral("In Safari, choose Safari › Settings › Extensions, and turn on Vesko."),
        QStringLiteral(
            "Click Edit Websites… and set Other websites to Allow, so Vesko can filter every network."),
    });
}

// isVisibleTo asks whether the steps would show if this widget did, so the answer is right even
// before the window is on screen; isVisible would be false then.
QStringList AddExtensionSteps::texts() const {
    return m_steps->isVisibleTo(this) ? m_steps->steps() : QStringList{m_line->text()};
}

} // namespace vesko
