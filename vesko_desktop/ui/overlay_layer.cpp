/*
 * Lays one content widget over an anchor and keeps input from falling through to what lies behind.
 * The constructor adopts the content and remembers the focused widget, relayout() sizes the
 * content within the option limits, and the event handlers swallow keys and pointer events or turn
 * them into dismissed(). dismissed() only reports the wish; the layer stays until close() is
 * called, which hides it, hands focus back, emits closed() and schedules deletion. Tab movement
 * asks the window's OverlayHost which widgets may take focus.
 */
#include "overlay_layer.h"

#include "vesko_desktop/theme.h"
#include "vesko_desktop/ui/overlay_host.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>

namespace vesko {

OverlayLayer::OverlayLayer(QWidget* anchor, QWidget* content, const LayerOptions& options)
    : QWidget(anchor)
    , m_content(content)
    , m_options(options)
    , m_focusBefore(QApplication::focusWidget()) {
    setObjectName(QStringLiteral("overlayLayer"));
    setFocusPolicy(Qt::ClickFocus);
    // Reparenting makes the layer the owner of the content, so both are deleted together. It comes
    // before relayout(), whose geometry is in the layer's coordinates.
    content->setParent(this);
    content->installEventFilter(this);
    setGeometry(anchor->rect());
    relayout();
}

void OverlayLayer::close() {
    if (m_closing) {
        return;
    }
    m_closing = true;
    const QPointer<QWidget> before = m_focusBefore;
    QWidget* focused = QApplication::focusWidget();
    // Worked out before hide(), because hiding a widget that holds the focus moves the focus away.
    // No focus at all counts as inside, so the earlier widget gets it back then too.
    const bool focusInside = !focused || focused == this || isAncestorOf(focused);
    hide();
    // Focus the user moved elsewhere meanwhile (beside a page-area layer) stays where it is.
    if (focusInside && before && before->isVisible() && before->window() == window()) {
        before->setFocus(Qt::OtherFocusReason);
    }
    emit closed();
    deleteLater();
}

void OverlayLayer::relayout() {
    const QRect area = rect();
    if (m_options.placement == LayerPlacement::fill) {
        m_content->setGeometry(area);
        return;
    }
    const int top = m_options.placement == LayerPlacement::top ? 0 : m_options.margin;
    const QRect room = area.adjusted(m_options.margin, top, -m_options.margin, -m_options.margin);
    const int widest = qMax(0, qMin(m_options.maxWidth, room.width()));
    // The lower limit is itself capped by the room, as qBound() needs its minimum not to exceed
    // its maximum. With the default options an anchor 300 wide leaves 220 between the margins, so
    // the width is 220 although minWidth is 280.
    const int width = qBound(qMin(m_options.minWidth, widest), m_content->sizeHint().width(), widest);
    int height =
        m_content->hasHeightForWidth() ? m_content->heightForWidth(width) : m_content->sizeHint().height();
    height = qMax(0, qMin(height, room.height()));
    const int y = m_options.placement == LayerPlacement::top ? area.top() : area.center().y() - height / 2;
    m_content->setGeometry(QRect(area.center().x() - width / 2, y, width, height));
}

bool OverlayLayer::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_content && event->type() == QEvent::LayoutRequest) {
        relayout();
    }
    return QWidget::eventFilter(watched, event);
}

// Tab and Backtab move to the next control that the layers leave reachable: inside a window layer they
// cycle through its controls; from a page-area layer they go on to the uncovered rest of the window.
bool OverlayLayer::focusNextPrevChild(bool next) {
    const OverlayHost* host = OverlayHost::of(this);
    QWidget* start = QApplication::focusWidget();
    if (!start || start->window() != window()) {
        start = this;
    }
    QWidget* candidate = start;
    do {
        // Walks the window's focus ring once and tests each widget before comparing it with start.
        // The start widget is thus tested last, and a lone control keeps the focus instead of
        // losing it to the layer.
        candidate = next ? candidate->nextInFocusChain() : candidate->previousInFocusChain();
        if (candidate != this && candidate->isVisible() && candidate->isEnabled() &&
            (candidate->focusPolicy() & Qt::TabFocus) && host->admitsFocus(candidate)) {
            candidate->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    } while (candidate != start);
    setFocus(Qt::OtherFocusReason);
    return true;
}

void OverlayLayer::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        if (m_options.dismissible) {
            emit dismissed();
        }
        return;
    }
    // Keys the layer's controls leave unhandled stop here rather than reach the window behind.
    event->accept();
}

void OverlayLayer::mousePressEvent(QMouseEvent* event) {
    event->accept();
    // A press that the content leaves unhandled also arrives here, so the position decides: only
    // one outside the content's rectangle counts as a click on the barrier.
    if (m_options.dismissible && !m_content->geometry().contains(event->position().toPoint())) {
        emit dismissed();
    }
}

void OverlayLayer::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
}

void OverlayLayer::mouseDoubleClickEvent(QMouseEvent* event) {
    event->accept();
}

void OverlayLayer::mouseMoveEvent(QMouseEvent* event) {
    event->accept();
}

void OverlayLayer::wheelEvent(QWheelEvent* event) {
    event->accept();
}

void OverlayLayer::paintEvent(QPaintEvent*) {
    if (!m_options.scrim) {
        return;
    }
    QPainter painter(this);
    painter.fillRect(rect(), VeskoColors::of(this).scrim);
}

} // namespace vesko
