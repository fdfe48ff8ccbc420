/*
 * Derives Tab order from the widget tree instead of from creation order. A depth-first walk passes
 * each widget to a visitor, which collects Tab stops or ends the walk by returning false.
 * followReadingOrder() gathers the stops under a root, finds the stop before it and links them in
 * a chain. Nothing is cached, so it has to be called again after widgets are added or moved.
 */
#include "reading_order.h"

#include <QLayout>
#include <QWidget>
#include <unordered_set>
#include <vector>

namespace vesko {

namespace {

// Tests the Tab bit, which StrongFocus and WheelFocus also contain. A widget with a focus proxy is
// left out because its proxy receives the focus instead. Hidden and disabled widgets count too, so
// they have their place when they become usable.
bool takesTabFocus(const QWidget* widget) {
    return (widget->focusPolicy() & Qt::TabFocus) && !widget->focusProxy();
}

// Calls `visit` for the widgets under `root` in reading order until it returns false; false when stopped.
template <typename Visit>
bool walk(QWidget* root, Visit& visit);

template <typename Visit>
bool walkLayout(QLayout* layout, std::unordered_set<QWidget*>& seen, Visit& visit) {
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (QWidget* widget = item->widget()) {
            // Windows keep a Tab order of their own, and `seen` stops a widget from being visited
            // twice.
            if (widget->isWindow() || !seen.insert(widget).second) {
                continue;
            }
            if (!visit(widget) || !walk(widget, visit)) {
                return false;
            }
        } else if (QLayout* inner = item->layout()) {
            if (!walkLayout(inner, seen, visit)) {
                return false;
            }
        }
    }
    return true;
}

template <typename Visit>
bool walk(QWidget* root, Visit& visit) {
    std::unordered_set<QWidget*> seen;
    if (QLayout* layout = root->layout(); layout && !walkLayout(layout, seen, visit)) {
        return false;
    }
    // Children outside the layout (layers, veils, scroll area parts) come after it.
    for (QObject* object : root->children()) {
        auto* widget = qobject_cast<QWidget*>(object);
        if (!widget || widget->isWindow() || seen.contains(widget)) {
            continue;
        }
        if (!visit(widget) || !walk(widget, visit)) {
            return false;
        }
    }
    return true;
}

// The focusable widget that comes last before `root` in its ancestors' reading order, if any.
QWidget* predecessor(QWidget* root) {
    // Tries the nearest ancestor first and climbs only if nothing focusable precedes `child`
    // there. With focusable siblings A, B (holding B1) and then `root`, `last` becomes A, B, B1
    // before the walk stops, so B1 is returned. A `root` that is itself a window has no
    // predecessor.
    for (QWidget* child = root; !child->isWindow(); child = child->parentWidget()) {
        QWidget* ancestor = child->parentWidget();
        QWidget* last = nullptr;
        auto visit = [&](QWidget* widget) {
            if (widget == child) {
                return false;
            }
            if (takesTabFocus(widget)) {
                last = widget;
            }
            return true;
        };
        // Stops at `child`; what it saw before is what precedes it.
        walk(ancestor, visit);
        if (last) {
            return last;
        }
    }
    return nullptr;
}

} // namespace

void followReadingOrder(QWidget* root) {
    std::vector<QWidget*> order;
    auto collect = [&](QWidget* widget) {
        if (takesTabFocus(widget)) {
            order.push_back(widget);
        }
        return true;
    };
    walk(root, collect);
    if (!order.empty()) {
        linkTabStops(predecessor(root), order);
    }
}

std::vector<QWidget*> tabStopsIn(QWidget* root) {
    std::vector<QWidget*> stops;
    if (takesTabFocus(root)) {
        stops.push_back(root);
    }
    auto collect = [&](QWidget* widget) {
        if (takesTabFocus(widget)) {
            stops.push_back(widget);
        }
        return true;
    };
    walk(root, collect);
    return stops;
}

QWidget* tabStopBefore(QWidget* widget) {
    return predecessor(widget);
}

// Each stop becomes the anchor for the next: P with A and B gives the links P-A and A-B. Without
// `previous` the first stop stays where it is. All widgets must share one window, as
// QWidget::setTabOrder requires.
void linkTabStops(QWidget* previous, const std::vector<QWidget*>& stops) {
    for (QWidget* widget : stops) {
        if (previous) {
            QWidget::setTabOrder(previous, widget);
        }
        previous = widget;
    }
}

} // namespace vesko
