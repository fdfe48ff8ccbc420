/*
 * Builds a confirmation dialog and waits for its answer as a coroutine. confirm() has
 * confirmDialog() create the frame with its labels and buttons, pushes the frame onto the overlay
 * host of the context, and suspends in awaitLayer() until an answer arrives. The buttons get their
 * actions only then, because each needs the answer callback that awaitLayer() supplies. Return
 * pressed on the frame itself goes through the confirming button, so both ways give the same
 * answer.
 */
#include "dialogs.h"

#include "vesko_desktop/theme.h"
#include "vesko_desktop/ui/controls/accessibility.h"
#include "vesko_desktop/ui/controls/buttons.h"
#include "vesko_desktop/ui/controls/text_label.h"
#include "vesko_desktop/ui/overlay_host.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <coroutine>

namespace vesko {

DialogFrame::DialogFrame(QWidget* parent)
    : QWidget(parent) {
    setKitAccessibleRole(this, QAccessible::Dialog);
}

void DialogFrame::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const VeskoColors& colors = VeskoColors::of(this);
    painter.setPen(QPen(colors.hairline, 1));
    painter.setBrush(colors.surface);
    // A 1 pixel pen is centred on its path, so the path is inset by half a pixel to keep the
    // outline inside the widget; 11.5 plus that half gives an outer radius of 12.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 11.5, 11.5);
}

namespace {

// A confirmation's surface. Return that reaches it (focus on the dialog rather than on a button, after
// a click on its text) presses the confirming action, its default.
class ConfirmFrame : public DialogFrame {
public:
    // Has to be set before the frame can receive keys, as keyPressEvent() uses it without a null
    // check.
    VButton* action = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == 0) {
            event->accept();
            // Repeats of a held key are swallowed but do not confirm, so a Return still down from
            // opening the dialog does not answer it.
            if (!event->isAutoRepeat()) {
                action->activate();
            }
            return;
        }
        DialogFrame::keyPressEvent(event);
    }
};

QWidget* confirmDialog(const QString& title, const QString& message, const QString& actionLabel,
                       bool destructive, VButton*& cancel, VButton*& action) {
    auto* frame = new ConfirmFrame;
    frame->setObjectName(QStringLiteral("confirmDialog"));
    frame->setFocusPolicy(Qt::ClickFocus);
    auto* titleLabel = new TextLabel(title, textStyles::heading, frame);
    titleLabel->setObjectName(QStringLiteral("confirmTitle"));
    auto* messageLabel = new TextLabel(message, textStyles::message, frame);
    messageLabel->setObjectName(QStringLiteral("confirmMessage"));
    cancel = new VButton(QStringLiteral("Cancel"), ButtonKind::secondary, frame);
    cancel->setObjectName(QStringLiteral("confirmCancel"));
    action = new VButton(actionLabel, destructive ? ButtonKind::destructive : ButtonKind::primary, frame);
    action->setObjectName(QStringLiteral("confirmAction"));
    frame->action = action;

    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(24, 22, 24, 18);
    layout->setSpacing(0);
    layout->addWidget(titleLabel);
    layout->addSpacing(8);
    layout->addWidget(messageLabel);
    layout->addSpacing(22);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    buttons->addWidget(action);
    layout->addLayout(buttons);
    frame->setAccessibleName(title);
    return frame;
}

} // namespace

// The strings are taken by value because a coroutine keeps its parameters across suspension, where
// references to a caller's temporaries would dangle. Without a context nothing is shown and the
// answer is false.
QCoro::Task<bool> confirm(QWidget* context, QString title, QString message, QString actionLabel,
                          bool destructive) {
    if (!context) {
        co_return false;
    }
    VButton* cancel = nullptr;
    VButton* action = nullptr;
    QWidget* dialog = confirmDialog(title, message, actionLabel, destructive, cancel, action);
    OverlayLayer* layer = OverlayHost::of(context)->push(dialog);
    co_return co_await awaitLayer(layer, false, [&](const LayerAnswer<bool>& answer) {
        // Each action holds its own copy of the callback, since the reference passed in need not
        // outlive this lambda.
        cancel->setAction([answer] { answer(false); });
        action->setAction([answer] { answer(true); });
        // Return confirms at once; Tab moves to "Cancel", which Space and Return then press.
        action->setFocus(Qt::OtherFocusReason);
    });
}

} // namespace vesko
