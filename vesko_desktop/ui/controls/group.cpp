/*
 * Builds grouped lists: a container that stacks rows and paints the lines around them, and a row
 * made of optional side controls and a text column. The container paints its lines in 1-pixel gaps
 * that its layout leaves free, so rows do not cover them. In a row, the setters swap one piece and
 * then call rebuild(), which refills the layouts in a fixed order. The default labels live as long
 * as the row and are merely hidden while a custom widget stands in for them, so their texts can
 * still be updated.
 */
#include "group.h"

#include "accessibility.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace vesko {

Group::Group(QWidget* parent)
    : QWidget(parent)
    , m_rows(new QVBoxLayout(this)) {
    setKitAccessibleRole(this, QAccessible::Grouping);
    // The top and bottom margins and the spacing reserve the slots that lines() draws in; changing
    // them moves the lines off the free pixels.
    m_rows->setContentsMargins(0, 1, 0, 1);
    m_rows->setSpacing(1);
}

void Group::addRow(QWidget* row) {
    m_rows->addWidget(row);
}

void Group::insertRow(int index, QWidget* row) {
    m_rows->insertWidget(index, row);
}

// Counts hidden rows too.
int Group::rowCount() const {
    return m_rows->count();
}

// Works from the rows' current geometry, so it holds once the layout has run. Two visible rows 44
// high sit at 1 and 46 in a group 91 high, which puts the lines at 0, 45 and 90.
std::vector<QRectF> Group::lines() const {
    std::vector<QRectF> result;
    const qreal width = this->width();
    result.emplace_back(0, 0, width, 0.5);
    bool first = true;
    for (int i = 0; i < m_rows->count(); ++i) {
        QWidget* row = m_rows->itemAt(i)->widget();
        // Skipping hidden rows keeps a divider from being drawn for a row that takes no room.
        if (!row || row->isHidden()) {
            continue;
        }
        if (!first) {
            // The divider's slot is the spacing just above this row.
            result.emplace_back(0, row->geometry().top() - 1, width, 0.5);
        }
        first = false;
    }
    result.emplace_back(0, height() - 1, width, 0.5);
    return result;
}

bool Group::event(QEvent* event) {
    // Rows that come, go or resize can move the dividers while the group keeps its own size, so it
    // repaints itself.
    if (event->type() == QEvent::LayoutRequest) {
        update();
    }
    return QWidget::event(event);
}

void Group::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor hairline = VeskoColors::of(this).hairline;
    for (const QRectF& line : lines()) {
        painter.fillRect(line, hairline);
    }
}

GroupRow::GroupRow(const QString& title, const QString& subtitle, QWidget* parent)
    : QWidget(parent)
    , m_layout(new QHBoxLayout(this))
    , m_column(new QVBoxLayout)
    , m_titleLabel(new TextLabel(title, textStyles::body, this))
    , m_subtitleLabel(new TextLabel(subtitle, textStyles::rowSubtitle, this)) {
    m_titleLabel->setObjectName(QStringLiteral("rowTitle"));
    m_subtitleLabel->setObjectName(QStringLiteral("rowSubtitle"));
    m_subtitleLabel->setVisible(!subtitle.isEmpty());
    // Both must be set before rebuild(), which adds them to the column.
    m_title = m_titleLabel;
    m_subtitle = m_subtitleLabel;
    m_layout->setContentsMargins(0, 7, 0, 7);
    m_layout->setSpacing(0);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(3);
    setMinimumHeight(44);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    rebuild();
}

void GroupRow::setTitle(const QString& title) {
    m_titleLabel->setText(title);
}

void GroupRow::setSubtitle(const QString& subtitle) {
    m_subtitleLabel->setText(subtitle);
    // The text is stored even while a custom subtitle is in use, but the label must stay hidden
    // then.
    m_subtitleLabel->setVisible(!subtitle.isEmpty() && m_subtitle == m_subtitleLabel);
}

void GroupRow::setTitleWidget(QWidget* title) {
    QWidget* wanted = title ? title : m_titleLabel;
    if (wanted == m_title) {
        return;
    }
    // The default label is kept for a later return to it; a custom widget is discarded. It is
    // hidden at once because deleteLater() leaves it alive until control returns to the event
    // loop.
    if (m_title && m_title != m_titleLabel) {
        m_title->deleteLater();
        m_title->hide();
    }
    m_title = wanted;
    m_titleLabel->setVisible(wanted == m_titleLabel);
    rebuild();
}

void GroupRow::setSubtitleWidget(QWidget* subtitle) {
    QWidget* wanted = subtitle ? subtitle : m_subtitleLabel;
    if (wanted == m_subtitle) {
        return;
    }
    if (m_subtitle && m_subtitle != m_subtitleLabel) {
        m_subtitle->deleteLater();
        m_subtitle->hide();
    }
    m_subtitle = wanted;
    // Back on the default, an empty text still keeps the label hidden.
    m_subtitleLabel->setVisible(wanted == m_subtitleLabel && !m_subtitleLabel->text().isEmpty());
    rebuild();
}

void GroupRow::setLeading(QWidget* leading) {
    replace(m_leading, leading);
}

void GroupRow::setTrailing(QWidget* trailing) {
    replace(m_trailing, trailing);
}

// Shared by the leading and trailing slots; a null widget empties the slot, and rebuild() then
// leaves out its gap as well.
void GroupRow::replace(QPointer<QWidget>& slot, QWidget* widget) {
    if (widget == slot) {
        return;
    }
    if (slot) {
        slot->hide();
        slot->deleteLater();
    }
    slot = widget;
    rebuild();
}

// Re-adds the present pieces in order. The widgets stay alive (and keep focus); only their layout
// items are recreated, and only when a piece comes or goes.
void GroupRow::rebuild() {
    while (m_column->count() > 0) {
        // Deletes the layout item, not the widget it holds.
        delete m_column->takeAt(0);
    }
    while (m_layout->count() > 0) {
        QLayoutItem* item = m_layout->takeAt(0);
        // The column is itself an item of the row's layout and is added again below, so it must
        // survive; widget items and spacings are made anew.
        if (item->layout() != m_column) {
            delete item;
        }
    }
    // The stretches centre the column when it is shorter than the row's minimum height. An aligned
    // layout item would be given only its one-line size hint, cutting off a subtitle that wraps.
    m_column->addStretch(1);
    m_column->addWidget(m_title);
    m_column->addWidget(m_subtitle);
    m_column->addStretch(1);
    if (m_leading) {
        m_layout->addWidget(m_leading, 0, Qt::AlignVCenter);
        m_layout->addSpacing(12);
    }
    // The stretch factor gives the column the width that the side controls leave over.
    m_layout->addLayout(m_column, 1);
    if (m_trailing) {
        m_layout->addSpacing(16);
        m_layout->addWidget(m_trailing, 0, Qt::AlignVCenter);
    }
    // Marked once the layout has made the title a child of the row.
    setAccessibleNameSource(this, m_title, QAccessible::Grouping);
}

} // namespace vesko
