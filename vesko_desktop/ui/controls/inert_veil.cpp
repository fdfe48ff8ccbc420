/*
 * Blocks input to a widget by two means that setActive() switches together: the veil, a child on
 * top, swallows pointer events, and an event filter on the application stops key events and focus
 * meant for widgets below it. A second, permanent filter on the content keeps the veil at its
 * size. Focus that lands under the veil is passed along the focus chain to a widget outside.
 */
#include "inert_veil.h"

#include "accessibility.h"
#include "vesko_desktop/theme.h"

#include <QApplication>
#include <QFocusEvent>
#include <QPainter>

namespace vesko {

InertVeil::InertVeil(QWidget* content, qreal shownOpacity)
    : QWidget(content)
    , m_content(content)
    , m_shownOpacity(shownOpacity) {
    setObjectName(QStringLiteral("inertVeil"));
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_NoSystemBackground);
    setAccessibleInertSubtree(content, false);
    content->installEventFilter(this);
    hide();
}

InertVeil::~InertVeil() {
    qApp->removeEventFilter(this);
}

void InertVeil::setActive(bool active) {
    if (active == m_active || !m_content) {
        return;
    }
    // Set before focus is moved, since the focus events that causes come back through
    // eventFilter(), which reads it.
    m_active = active;
    setAccessibleInertSubtree(m_content, active);
    if (active) {
        setGeometry(m_content->rect());
        raise();
        show();
        qApp->installEventFilter(this);
        // A widget that already has focus gets no new FocusIn, so the filter alone would leave it
        // there.
        if (QWidget* focused = QApplication::focusWidget(); focused && covers(focused)) {
            moveFocusOut(focused, Qt::OtherFocusReason);
        }
    } else {
        qApp->removeEventFilter(this);
        hide();
    }
}

void InertVeil::paintEvent(QPaintEvent*) {
    if (m_shownOpacity >= 1) {
        return;
    }
    QPainter painter(this);
    // The surface colour covers what the content must lose: a shown opacity of 0.55 lays it on at
    // 0.45.
    painter.fillRect(rect(), withOpacity(VeskoColors::of(this).surface, 1 - m_shownOpacity));
}

bool InertVeil::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::ContextMenu:
    case QEvent::ToolTip:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
        // An unaccepted mouse event would travel on to the parent, which is the content itself.
        // The wheel is not listed, so it does travel on.
        event->accept();
        return true;
    default:
        return QWidget::event(event);
    }
}

bool InertVeil::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_content && event->type() == QEvent::Resize) {
        setGeometry(m_content->rect());
    } else if (watched == m_content && event->type() == QEvent::ChildAdded && m_active) {
        // A new child is stacked above its siblings and would otherwise lie over the veil.
        raise();
    }
    // Every event of the application passes here while active: the type is checked first, it is cheap.
    switch (event->type()) {
    case QEvent::FocusIn: {
        if (!m_active || !covers(watched)) {
            return false;
        }
        // Tab (or anything else) reached a widget under the veil: focus goes on past the content.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        moveFocusOut(static_cast<QWidget*>(watched), reason);
        return true;
    }
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::InputMethod:
        return m_active && covers(watched);
    default:
        return false;
    }
}

// The content itself counts as covered, the veil does not. isAncestorOf() stops at window borders,
// so a dialog opened from the content keeps its input.
bool InertVeil::covers(const QObject* object) const {
    if (!m_content || !object->isWidgetType() || object == this) {
        return false;
    }
    const auto* widget = static_cast<const QWidget*>(object);
    return widget == m_content || m_content->isAncestorOf(widget);
}

// The focus chain is a ring, so coming back to the start means that no widget outside can take
// focus, and the result is null.
QWidget* InertVeil::nextOutside(QWidget* from, bool forward) const {
    QWidget* widget = from;
    while (true) {
        widget = forward ? widget->nextInFocusChain() : widget->previousInFocusChain();
        if (!widget || widget == from) {
            return nullptr;
        }
        if (!covers(widget) && (widget->focusPolicy() & Qt::TabFocus) && !widget->focusProxy() &&
            widget->isEnabled() && widget->isVisible() && widget->window() == from->window()) {
            return widget;
        }
    }
}

void InertVeil::moveFocusOut(QWidget* from, Qt::FocusReason reason) {
    const bool forward = reason != Qt::BacktabFocusReason;
    if (QWidget* next = nextOutside(from, forward)) {
        // Tab and Backtab reasons are passed on because widgets may react to them, as a line edit
        // does by selecting its text; other reasons, such as a mouse click, did not aim at this
        // widget.
        next->setFocus(reason == Qt::TabFocusReason || !forward ? reason : Qt::OtherFocusReason);
    } else {
        from->clearFocus();
    }
}

} // namespace vesko
