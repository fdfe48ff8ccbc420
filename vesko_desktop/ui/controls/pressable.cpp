/*
 * Turns pointer, key and enabled-state events into one PressableState and one action. Hover,
 * press, focus and enabled changes end in sync(), which compares the state with the last one
 * reported and, if it differs, repaints and notifies. Mouse taps and activation keys meet in
 * activate(), which emits activated() and then runs the action. setAction() switches the control
 * on or off and parks its focus on the window while it cannot act.
 */
#include "pressable.h"

#include "accessibility.h"
#include "keyboard_highlight.h"

#include <QApplication>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>

namespace vesko {

Pressable::Pressable(QWidget* parent)
    : QWidget(parent)
    , m_focus(new FocusAware(this)) {
    installKitAccessibility();
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::TabFocus);
    // Disabled because there is no action yet. The change event this sends reaches sync(), which
    // reads m_focus, so the tracker has to exist by now.
    setEnabled(false);
    setCursor(Qt::ArrowCursor);
    connect(m_focus, &FocusAware::focusedChanged, this, &Pressable::sync);
}

Pressable::~Pressable() {
    // QWidget's destructor clears the focus of a focused control, which the focus tracker would report
    // to this control after its own destructor has run; the tracker goes first.
    delete m_focus;
    m_focus = nullptr;
}

void Pressable::setAction(std::function<void()> action) {
    const bool enabled = static_cast<bool>(action);
    // Read before setEnabled(), since disabling a focused widget makes Qt take its focus away.
    const bool losesFocus = !enabled && hasFocus();
    // Stored before setEnabled(), whose change event runs sync(): state() asks hasAction() and
    // would otherwise get the old answer.
    m_action = std::move(action);
    setEnabled(enabled);
    if (losesFocus) {
        // Qt hands the focus on to the next control, where a second press of the key that started the
        // wait would act on something else; the window holds it until this control can act again.
        m_focusLentTo = window();
        m_focusLentTo->setFocus(Qt::OtherFocusReason);
    } else if (enabled && m_focusLentTo) {
        // Focus returns only if the window still holds it; a control the user has moved to
        // meanwhile keeps it.
        if (QApplication::focusWidget() == m_focusLentTo) {
            setFocus(Qt::OtherFocusReason);
        }
        m_focusLentTo = nullptr;
    }
}

void Pressable::setToolTipText(const QString& text) {
    if (text == toolTip()) {
        return;
    }
    setToolTip(text);
    // Controls named by their tooltip (the icon button, the drop-down) are renamed with it.
    notifyAccessibleName();
}

PressableState Pressable::state() const {
    // Both are needed: under a disabled parent isEnabled() is false even though an action is set.
    const bool enabled = isEnabled() && hasAction();
    return PressableState{
        .hovered = m_hovering && enabled,
        .focused = m_focus->focused(),
        .pressed = m_pressedDown && enabled,
        .enabled = enabled,
    };
}

void Pressable::activate() {
    if (!isEnabled() || !m_action) {
        return;
    }
    // A listener of activated() may delete this control; the guard then ends the call before
    // m_action is read.
    QPointer<Pressable> self(this);
    emit activated();
    if (!self) {
        return;
    }
    // A copy: the action may replace or delete this control's action.
    const auto action = m_action;
    action();
}

void Pressable::pressableStateChanged(const PressableState&) {}

void Pressable::notifyAccessibleName() {
    QAccessibleEvent event(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
}

void Pressable::notifyAccessibleChecked() {
    QAccessible::State changed;
    changed.checked = true;
    QAccessibleStateChangeEvent event(this, changed);
    QAccessible::updateAccessibility(&event);
}

bool Pressable::event(QEvent* event) {
    if (event->type() == QEvent::EnabledChange) {
        const bool enabled = isEnabled();
        setCursor(enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
        if (!enabled) {
            // A press cut short by disabling must not become a tap later: with m_pointerHeld
            // cleared, the release no longer activates.
            m_pointerHeld = false;
            m_pressedDown = false;
        }
        m_hovering = underMouse();
        sync();
    }
    return QWidget::event(event);
}

void Pressable::enterEvent(QEnterEvent* event) {
    setHovering(true);
    QWidget::enterEvent(event);
}

void Pressable::leaveEvent(QEvent* event) {
    setHovering(false);
    QWidget::leaveEvent(event);
}

void Pressable::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_pointerHeld = true;
    setPressedDown(true);
    event->accept();
}

void Pressable::mouseMoveEvent(QMouseEvent* event) {
    if (m_pointerHeld) {
        // Dragging off the control lifts the press and dragging back restores it, as long as the
        // left button is held.
        setPressedDown(rect().contains(event->position().toPoint()));
    }
    event->accept();
}

void Pressable::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !m_pointerHeld) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    m_pointerHeld = false;
    const bool tapped = m_pressedDown && rect().contains(event->position().toPoint());
    setPressedDown(false);
    event->accept();
    if (tapped) {
        // Comes last because the action may delete this control, after which no member may be
        // touched.
        activate();
    }
}

void Pressable::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if ((key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) &&
        !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
        event->accept();
        // Repeats are accepted but not acted on, so holding Return runs the action once and the
        // parent does not see the rest.
        if (!event->isAutoRepeat()) {
            activate();
        }
        return;
    }
    QWidget::keyPressEvent(event);
}

void Pressable::setHovering(bool hovering) {
    if (hovering != m_hovering) {
        m_hovering = hovering;
        sync();
    }
}

void Pressable::setPressedDown(bool pressed) {
    if (pressed != m_pressedDown) {
        m_pressedDown = pressed;
        sync();
    }
}

void Pressable::sync() {
    const PressableState now = state();
    if (now == m_last) {
        return;
    }
    // Saved before anyone is told, so a handler that leads back into sync() is compared with the
    // new state.
    m_last = now;
    update();
    QAccessible::State changed;
    changed.pressed = true;
    changed.focused = true;
    QAccessibleStateChangeEvent accessibleEvent(this, changed);
    QAccessible::updateAccessibility(&accessibleEvent);
    pressableStateChanged(now);
    emit stateChanged(now);
}

} // namespace vesko
