/*
 * Decides when keyboard focus is made visible and draws the ring for it. KeyboardHighlight watches
 * the application's events and holds the mode, FocusAware combines that mode with the focus of one
 * widget, and ScrollFocusRing repaints when the combined state changes and draws through
 * focusRing(). The filters only observe: they pass events on to the base class and consume none
 * themselves.
 */
#include "keyboard_highlight.h"

#include "accessibility.h"
#include "vesko_desktop/theme.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QWidget>

namespace vesko {

KeyboardHighlight::KeyboardHighlight(QObject* parent)
    : QObject(parent) {
    QCoreApplication::instance()->installEventFilter(this);
}

// The application object must exist by the first call. The QPointer turns null when the
// application deletes the tracker, so a later application would get a new one.
KeyboardHighlight* KeyboardHighlight::instance() {
    // Owned by the application object, so it lives exactly as long as the application.
    static QPointer<KeyboardHighlight> tracker;
    if (!tracker) {
        tracker = new KeyboardHighlight(QCoreApplication::instance());
    }
    return tracker;
}

void KeyboardHighlight::setActive(bool active) {
    if (active == m_active) {
        return;
    }
    // Stored before the signal, because FocusAware::sync() reads active() again instead of using
    // the argument.
    m_active = active;
    // Standard widgets draw their focus frame from the mode too.
    if (QWidget* focused = QApplication::focusWidget()) {
        focused->update();
    }
    emit activeChanged(active);
}

// The filter runs before the key reaches its widget, so the mode is already on when Tab moves the
// focus, and the newly focused widget can draw its ring at once.
bool KeyboardHighlight::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
            setActive(true);
        }
        break;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::TouchBegin:
    case QEvent::TabletPress:
        setActive(false);
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

// The target is also the parent, so this object goes with it and can hold it by a plain pointer.
FocusAware::FocusAware(QWidget* target)
    : QObject(target)
    , m_target(target) {
    target->installEventFilter(this);
    connect(KeyboardHighlight::instance(), &KeyboardHighlight::activeChanged, this, &FocusAware::sync);
}

bool FocusAware::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_target && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        // Qt has already switched the focus widget when it sends these events, so hasFocus() gives
        // the new state here.
        sync();
    }
    return QObject::eventFilter(watched, event);
}

void FocusAware::sync() {
    const bool focused = KeyboardHighlight::instance()->active() && m_target->hasFocus();
    if (focused == m_focused) {
        return;
    }
    m_focused = focused;
    m_target->update();
    emit focusedChanged(focused);
}

// The ring is a child of the area but its FocusAware belongs to the target, so either may go
// first. It sits in no layout: the filter on the area keeps its size and keeps it on top.
ScrollFocusRing::ScrollFocusRing(QWidget* area, QWidget* target, qreal radius)
    : QWidget(area)
    , m_focus(new FocusAware(target))
    , m_radius(radius) {
    setObjectName(QStringLiteral("scrollFocusRing"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    setAccessibleInertSubtree(this, true);
    setGeometry(area->rect());
    area->installEventFilter(this);
    connect(m_focus.data(), &FocusAware::focusedChanged, this, [this] { update(); });
    raise();
}

void ScrollFocusRing::paintEvent(QPaintEvent*) {
    if (!shown()) {
        return;
    }
    QPainter painter(this);
    focusRing(painter, this, QRectF(rect()), true, false, m_radius);
}

bool ScrollFocusRing::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget()) {
        if (event->type() == QEvent::Resize) {
            setGeometry(parentWidget()->rect());
        } else if (event->type() == QEvent::ChildAdded) {
            raise();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void focusRing(QPainter& painter, const QWidget* widget, const QRectF& rect, bool show, bool circle,
               qreal radius) {
    if (!show) {
        return;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The ring stays at full strength even where the control has painted itself dimmed.
    painter.setOpacity(1);
    painter.setPen(QPen(VeskoColors::of(widget).accent, 2));
    painter.setBrush(Qt::NoBrush);
    // The 2-wide pen is centred on its path, so an inset of 1 keeps the stroke inside: in a rect
    // 100 wide the path runs from 1 to 99 and the stroke reaches 0 and 100. The corner radius
    // shrinks by 1 to match, 7 becoming 6 on the path and 7 at the outer edge.
    const QRectF ring = rect.adjusted(1, 1, -1, -1);
    if (circle) {
        painter.drawEllipse(ring);
    } else {
        painter.drawRoundedRect(ring, qMax<qreal>(0, radius - 1), qMax<qreal>(0, radius - 1));
    }
    painter.restore();
}

} // namespace vesko
