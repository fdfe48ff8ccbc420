/*
 * Keeps the modal layers and the message bar of one window in order, and holds keyboard focus and
 * accessibility to what the layers leave uncovered. push() adds an entry to m_layers, and
 * activeLayer() picks from that list the layer that admitsFocus(), guardFocus() and updateReach()
 * work from. A filter on the application reports resizes, new children and focus reasons, so
 * geometry, stacking and focus follow changes in the window. The list stays in push order, which
 * activeLayer() relies on; restack() sorts a copy. A layer leaves the list when it closes or, if
 * deleted without closing, when it is destroyed.
 */
#include "overlay_host.h"

#include "vesko_desktop/ui/controls/accessibility.h"

#include <QApplication>
#include <QChildEvent>
#include <QFocusEvent>
#include <QTimer>
#include <algorithm>
#include <utility>

namespace vesko {

OverlayHost::OverlayHost(QWidget* window)
    : QObject(window)
    , m_window(window)
    , m_barTimer(new QTimer(this)) {
    setObjectName(QStringLiteral("overlayHost"));
    m_barTimer->setSingleShot(true);
    connect(m_barTimer, &QTimer::timeout, this, &OverlayHost::dropBar);
    // Sees the anchors' resizes and new children, and the reason of every focus change.
    qApp->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { guardFocus(now); });
}

OverlayHost* OverlayHost::of(QWidget* widget) {
    // The host is a direct child of the window, so the search goes no deeper: a window nested
    // further down may have a host of its own. The widget is dereferenced at once and must not be
    // null.
    QWidget* window = widget->window();
    if (auto* found = window->findChild<OverlayHost*>(QString(), Qt::FindDirectChildrenOnly)) {
        return found;
    }
    return new OverlayHost(window);
}

void OverlayHost::setPageArea(QWidget* area) {
    m_pageArea = area;
}

QWidget* OverlayHost::anchorWidget(LayerAnchor anchor) const {
    if (anchor == LayerAnchor::pageArea && m_pageArea) {
        return m_pageArea;
    }
    return m_window;
}

OverlayLayer* OverlayHost::push(QWidget* content, const LayerOptions& options) {
    QWidget* anchor = anchorWidget(options.anchor);
    // Records where the layer really went, not what was asked for: a pageArea request with no page
    // area registered lands on the window, and must then count as a window layer in activeLayer()
    // and restack().
    const LayerAnchor placedOn = anchor == m_window ? LayerAnchor::window : LayerAnchor::pageArea;
    auto* layer = new OverlayLayer(anchor, content, options);
    m_layers.push_back(Entry{layer, layer, placedOn, options.band, ++m_pushed});
    connect(layer, &OverlayLayer::closed, this, [this, layer] {
        // A closed layer lives on until its deleteLater() runs, so its entry goes now; the
        // destroyed signal that follows finds no entry and does nothing.
        std::erase_if(m_layers,
                      [layer](const Entry& each) { return each.layer.isNull() || each.identity == layer; });
        updateReach();
        emit layersChanged();
    });
    connect(layer, &QObject::destroyed, this, [this](QObject* gone) {
        const auto gonePlace = std::find_if(m_layers.begin(), m_layers.end(),
                                            [gone](const Entry& each) { return each.identity == gone; });
        if (gonePlace == m_layers.end()) {
            return;
        }
        m_layers.erase(gonePlace);
        // A layer deleted without closing goes with its anchor or window, whose other widgets (and the
        // screen that listens) are being taken down too: what it covered is looked at once that is over.
        QMetaObject::invokeMethod(
            this,
            [this] {
                updateReach();
                emit layersChanged();
            },
            Qt::QueuedConnection);
    });
    layer->show();
    restack();
    updateReach();
    emit layersChanged();
    QWidget* focused = QApplication::focusWidget();
    // Focus that is already in an admitted place of this window stays there. Otherwise it goes to
    // the anchor's active layer, which need not be the new one: a dialog pushed while a blocking
    // layer is up leaves the focus with the blocking layer.
    if (!focused || focused->window() != m_window || !admitsFocus(focused)) {
        activeLayer(placedOn)->setFocus(Qt::OtherFocusReason);
    }
    return layer;
}

OverlayLayer* OverlayHost::activeLayer(LayerAnchor anchor) const {
    const Entry* active = nullptr;
    for (const Entry& entry : m_layers) {
        // With >= the later of two equal bands wins, as the list is in push order. For dialog,
        // blocking, dialog the scan takes the first, moves to the blocking layer and keeps it,
        // since dialog ranks below blocking. A closing layer is passed over even while its entry
        // is still listed.
        if (entry.layer && !entry.layer->isClosing() && entry.anchor == anchor &&
            (!active || entry.band >= active->band)) {
            active = &entry;
        }
    }
    return active ? active->layer.data() : nullptr;
}

bool OverlayHost::admitsFocus(const QWidget* widget) const {
    const auto inside = [widget](const QWidget* area) {
        return area && (area == widget || area->isAncestorOf(widget));
    };
    if (const OverlayLayer* top = activeLayer(LayerAnchor::window)) {
        return inside(top);
    }
    if (inside(m_pageArea)) {
        const OverlayLayer* top = activeLayer(LayerAnchor::pageArea);
        return !top || inside(top);
    }
    return true;
}

// Orders each anchor's layers by band and push order above the anchor's other children, and the message
// bar above the window's dialogs but under its blocking layers.
void OverlayHost::restack() {
    if (m_restacking) {
        return;
    }
    m_restacking = true;
    std::vector<Entry> order;
    for (const Entry& entry : m_layers) {
        if (entry.layer) {
            order.push_back(entry);
        }
    }
    // Each raise() puts a widget above its siblings, so raising from lowest to highest leaves the
    // last one on top. Window layers pushed as dialog 1, blocking 2, dialog 3 are raised as 1, 3,
    // message bar, 2.
    std::stable_sort(order.begin(), order.end(), [](const Entry& a, const Entry& b) {
        return std::pair(a.band, a.order) < std::pair(b.band, b.order);
    });
    bool barPlaced = false;
    for (const Entry& entry : order) {
        if (!barPlaced && m_bar && entry.anchor == LayerAnchor::window && entry.band == LayerBand::blocking) {
            m_bar->raise();
            barPlaced = true;
        }
        entry.layer->raise();
    }
    if (!barPlaced && m_bar) {
        m_bar->raise();
    }
    m_restacking = false;
}

void OverlayHost::relayoutAnchor(const QWidget* anchor) {
    for (const Entry& entry : m_layers) {
        // Matches on the real parent rather than on the recorded anchor, because layers pushed
        // before setPageArea() changed the area still sit on the former one and must not take the
        // new area's size.
        if (entry.layer && entry.layer->parentWidget() == anchor) {
            entry.layer->setGeometry(anchor->rect());
            entry.layer->relayout();
        }
    }
}

void OverlayHost::showMessage(const QString& text) {
    dropBar();
    m_bar = new MessageBar(text, m_window);
    placeBar();
    m_bar->show();
    restack();
    m_barTimer->start(m_duration);
    announceAlert(m_bar);
}

void OverlayHost::setMessageDuration(std::chrono::milliseconds duration) {
    m_duration = duration;
}

bool OverlayHost::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::FocusIn:
        m_lastFocusReason = static_cast<QFocusEvent*>(event)->reason();
        break;
    case QEvent::Resize:
        if (watched == m_window || (m_pageArea && watched == m_pageArea)) {
            relayoutAnchor(static_cast<QWidget*>(watched));
            if (watched == m_window) {
                placeBar();
            }
        }
        break;
    case QEvent::ChildAdded:
        // A child added later (a new page) would otherwise cover the layers.
        if ((watched == m_window || (m_pageArea && watched == m_pageArea)) && !m_layers.empty() &&
            static_cast<QChildEvent*>(event)->child()->isWidgetType()) {
            restack();
            updateReach();
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void OverlayHost::placeBar() {
    if (!m_bar) {
        return;
    }
    const QRect area = m_window->rect();
    const int width = qMin(MessageBar::barWidth, qMax(0, area.width() - 30));
    const int height = m_bar->heightForWidth(width);
    // QRect::bottom() is the last row inside, so 1 is added to get the edge. In a window 600 high
    // a bar 48 high starts at 599 + 1 - 10 - 48 = 542 and leaves 10 pixels free below it.
    m_bar->setGeometry(area.center().x() - width / 2, area.bottom() + 1 - 10 - height, width, height);
}

void OverlayHost::dropBar() {
    m_barTimer->stop();
    if (!m_bar) {
        return;
    }
    MessageBar* bar = m_bar;
    // The bar is detached from the window as well as hidden, since deleteLater() leaves it alive
    // for a while. With m_bar cleared, updateReach() would otherwise take the old bar for an
    // ordinary covered child.
    m_bar = nullptr;
    bar->hide();
    bar->setParent(nullptr);
    bar->deleteLater();
}

// Focus that lands on something a layer covers goes into the layer that covers it: to its first or last
// control when it arrived by Tab or Backtab, else to the layer itself.
void OverlayHost::guardFocus(QWidget* now) {
    if (!now || now->window() != m_window || admitsFocus(now)) {
        return;
    }
    // A window layer comes first because it covers the page area too. The setFocus() calls below
    // lead back into this method, which then returns early because the active layer admits itself.
    OverlayLayer* target = activeLayer(LayerAnchor::window);
    if (!target) {
        target = activeLayer(LayerAnchor::pageArea);
    }
    if (!target) {
        return;
    }
    if (m_lastFocusReason == Qt::TabFocusReason || m_lastFocusReason == Qt::BacktabFocusReason) {
        const bool forward = m_lastFocusReason == Qt::TabFocusReason;
        target->setFocus(Qt::OtherFocusReason);
        QWidget* first = forward ? target->nextInFocusChain() : target->previousInFocusChain();
        for (QWidget* each = first; each && each != target;
             each = forward ? each->nextInFocusChain() : each->previousInFocusChain()) {
            if (target->isAncestorOf(each) && each->isVisible() && each->isEnabled() &&
                (each->focusPolicy() & Qt::TabFocus)) {
                each->setFocus(m_lastFocusReason);
                return;
            }
        }
        return;
    }
    target->setFocus(Qt::OtherFocusReason);
}

void OverlayHost::updateReach() {
    std::vector<QWidget*> covered;
    for (const LayerAnchor anchor : {LayerAnchor::window, LayerAnchor::pageArea}) {
        const OverlayLayer* top = activeLayer(anchor);
        if (!top) {
            continue;
        }
        for (QObject* child : top->parentWidget()->children()) {
            auto* widget = qobject_cast<QWidget*>(child);
            // The message bar is read out over every layer.
            if (widget && widget != top && widget != m_bar && !widget->isWindow()) {
                covered.push_back(widget);
            }
        }
    }
    const auto contains = [](const auto& list, const QWidget* widget) {
        return std::any_of(list.begin(), list.end(), [widget](const auto& each) { return each == widget; });
    };
    for (const QPointer<QWidget>& was : m_covered) {
        // Only differences are applied: if A and B were covered and now B and C are, A is given
        // back, C is taken out of reach and B is not touched. Widgets deleted in between read as
        // null and are skipped.
        if (was && !contains(covered, was)) {
            setAccessibleInertSubtree(was, false);
        }
    }
    for (QWidget* widget : covered) {
        if (!contains(m_covered, widget)) {
            setAccessibleInertSubtree(widget, true);
        }
    }
    m_covered.assign(covered.begin(), covered.end());
}

} // namespace vesko
