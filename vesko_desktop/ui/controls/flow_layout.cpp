/*
 * Wraps items into lines at their preferred sizes. One routine, arrange(), both measures and
 * places, so the height reported for a width matches the layout later applied at that width. Items
 * that report themselves empty, such as hidden widgets, take neither room nor spacing. The layout
 * owns its items until takeAt() hands one over to the caller.
 */
#include "flow_layout.h"

#include <QWidget>

namespace vesko {

FlowLayout::FlowLayout(QWidget* parent, int spacing, int lineSpacing, Qt::Alignment lines)
    : QLayout(parent)
    , m_spacing(spacing)
    , m_lineSpacing(lineSpacing)
    , m_alignRight(lines.testFlag(Qt::AlignRight)) {
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout() {
    // Deletes the layout items; the widgets they refer to belong to their parent widget.
    while (QLayoutItem* item = takeAt(0)) {
        delete item;
    }
}

void FlowLayout::addItem(QLayoutItem* item) {
    m_items.push_back(item);
}

int FlowLayout::count() const {
    return static_cast<int>(m_items.size());
}

QLayoutItem* FlowLayout::itemAt(int index) const {
    return index >= 0 && index < count() ? m_items[static_cast<size_t>(index)] : nullptr;
}

QLayoutItem* FlowLayout::takeAt(int index) {
    if (index < 0 || index >= count()) {
        return nullptr;
    }
    QLayoutItem* item = m_items[static_cast<size_t>(index)];
    m_items.erase(m_items.begin() + index);
    return item;
}

int FlowLayout::heightForWidth(int width) const {
    return arrange(QRect(0, 0, width, 0), false);
}

void FlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

// The preferred size is that of one unwrapped line.
QSize FlowLayout::sizeHint() const {
    int width = 0;
    int height = 0;
    for (QLayoutItem* item : m_items) {
        if (item->isEmpty()) {
            continue;
        }
        width += (width > 0 ? m_spacing : 0) + item->sizeHint().width();
        height = qMax(height, item->sizeHint().height());
    }
    return {width, height};
}

// Large enough for the largest single item, since wrapping can put each item on a line of its own.
QSize FlowLayout::minimumSize() const {
    QSize size;
    for (QLayoutItem* item : m_items) {
        if (!item->isEmpty()) {
            size = size.expandedTo(item->minimumSize());
        }
    }
    return size;
}

int FlowLayout::arrange(const QRect& rect, bool apply) const {
    std::vector<std::vector<QLayoutItem*>> lines(1);
    int used = 0;
    for (QLayoutItem* item : m_items) {
        if (item->isEmpty()) {
            continue;
        }
        const int width = item->sizeHint().width();
        // The first item of a line is accepted without a width test, so one wider than the
        // rectangle gets its own line and no empty line precedes it. With width 100, spacing 8 and
        // three items 40 wide, two use 88; the third would need 136 and wraps.
        if (!lines.back().empty() && used + m_spacing + width > rect.width()) {
            lines.emplace_back();
            used = 0;
        }
        used += (lines.back().empty() ? 0 : m_spacing) + width;
        lines.back().push_back(item);
    }
    int y = rect.top();
    for (size_t i = 0; i < lines.size(); ++i) {
        const auto& line = lines[i];
        // Happens when there is nothing visible to lay out; the height is then 0.
        if (line.empty()) {
            continue;
        }
        int width = 0;
        int height = 0;
        for (QLayoutItem* item : line) {
            width += (width > 0 ? m_spacing : 0) + item->sizeHint().width();
            height = qMax(height, item->sizeHint().height());
        }
        if (i > 0) {
            y += m_lineSpacing;
        }
        int x = m_alignRight ? rect.right() + 1 - width : rect.left();
        for (QLayoutItem* item : line) {
            const QSize size = item->sizeHint();
            if (apply) {
                item->setGeometry(QRect(QPoint(x, y + (height - size.height()) / 2), size));
            }
            x += size.width() + m_spacing;
        }
        y += height;
    }
    return y - rect.top();
}

} // namespace vesko
