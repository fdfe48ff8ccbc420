/*
 * Implements the drop-down field and its pop-up menu by position, without knowing the values
 * behind the labels. The derived class supplies labels and the current index, and learns of a
 * choice through chosen(), called with the item's position. Being choosable is the same as having
 * a press action: that action opens the menu, and removing it disables the field and closes an
 * open menu. The field does not move its own selection when an item is chosen; the index changes
 * through setCurrentIndex().
 */
#include "dropdown.h"

#include "field_face.h"
#include "icons.h"
#include "keyboard_highlight.h"
#include "vesko_desktop/theme.h"

#include <QFontMetricsF>
#include <QMenu>
#include <QPainter>
#include <cmath>

namespace vesko {

namespace {

constexpr int kPaddingLeft = 12;
constexpr int kPaddingRight = 8;
constexpr int kChevronGap = 8;
constexpr int kChevron = 11;

} // namespace

DropdownBase::DropdownBase(QWidget* parent)
    : Pressable(parent) {
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

QString DropdownBase::currentLabel() const {
    // The index may be -1 or lie past the end of the labels; both give an empty label.
    return m_current >= 0 && m_current < m_labels.size() ? m_labels[m_current] : QString();
}

QMenu* DropdownBase::menu() const {
    return m_menu;
}

// Falls back from the explicit accessible name to the tooltip, then to the current label.
QString DropdownBase::accessibleText() const {
    if (!accessibleName().isEmpty()) {
        return accessibleName();
    }
    return toolTip().isEmpty() ? currentLabel() : toolTip();
}

QFont DropdownBase::labelFont() const {
    QFont font = this->font();
    font.setPixelSize(13);
    return font;
}

QSize DropdownBase::sizeHint() const {
    const QFontMetricsF metrics(labelFont());
    qreal widest = 0;
    for (const QString& label : m_labels) {
        widest = qMax(widest, metrics.horizontalAdvance(label));
    }
    // A widest label of 50 gives 50 + 12 + 8 + 11 + 8 = 89.
    return {static_cast<int>(std::ceil(widest)) + kPaddingLeft + kChevronGap + kChevron + kPaddingRight, 30};
}

QSize DropdownBase::minimumSizeHint() const {
    // Leaves 40 for the elided label, 79 in total, unless the preferred width is smaller still.
    return {qMin(sizeHint().width(), kPaddingLeft + 40 + kChevronGap + kChevron + kPaddingRight), 30};
}

void DropdownBase::setLabels(const QStringList& labels) {
    if (labels == m_labels) {
        return;
    }
    m_labels = labels;
    updateGeometry();
    update();
}

void DropdownBase::setCurrentIndex(int index) {
    if (index == m_current) {
        return;
    }
    m_current = index;
    update();
    // The current label is also the accessible value, so assistive technology is told of the new
    // one.
    QAccessibleValueChangeEvent event(this, currentLabel());
    QAccessible::updateAccessibility(&event);
}

void DropdownBase::setChoosable(bool choosable) {
    if (choosable == hasAction()) {
        return;
    }
    if (choosable) {
        setAction([this] { openMenu(); });
    } else {
        setAction({});
        if (m_menu) {
            m_menu->close();
        }
    }
    update();
}

void DropdownBase::openMenu() {
    // A second press while the menu still exists does not open another.
    if (m_menu) {
        return;
    }
    const VeskoColors& colors = VeskoColors::of(this);
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("dropdownMenu"));
    // The menu is destroyed after closing, which resets the QPointer to null and lets the next
    // press open a new one.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setMinimumWidth(qMax(140, width()));
    menu->setMaximumHeight(320);
    const QIcon check = tintedIcon(Icon::check, colors.text, 14);
    // A transparent icon of the check mark's size keeps the unchecked labels aligned with the
    // checked one.
    QPixmap blank(14, 14);
    blank.fill(Qt::transparent);
    const QIcon none(blank);
    for (int i = 0; i < m_labels.size(); ++i) {
        QAction* action = menu->addAction(i == m_current ? check : none, m_labels[i]);
        // Captures the position, which refers to the labels as they were when the menu opened.
        connect(action, &QAction::triggered, this, [this, i] { chosen(i); });
        if (i == m_current) {
            menu->setActiveAction(action);
        }
    }
    m_menu = menu;
    // Returns at once while the menu stays open, 4 below the field; the choice arrives later
    // through the triggered signal.
    menu->popup(mapToGlobal(QPoint(0, height() + 4)));
}

void DropdownBase::paintEvent(QPaintEvent*) {
    const PressableState face = state();
    const VeskoColors& colors = VeskoColors::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(face.enabled ? 1.0 : 0.5);
    const QRectF box = QRectF(rect());
    // The theme's hover colour over the field, as the toolkit's pop-up menu buttons show it.
    paintFieldFace(painter, box,
                   face.hovered || face.pressed ? blendOver(colors.surface, colors.hover) : colors.surface,
                   colors.border);

    const QFont font = labelFont();
    painter.setFont(font);
    painter.setPen(colors.text);
    const QRectF chevron(box.right() - kPaddingRight - kChevron, box.center().y() - kChevron / 2.0, kChevron,
                         kChevron);
    // The label takes what is left of the chevron: in a field 89 wide the chevron starts at 89 - 8
    // - 11 = 70, leaving 70 - 8 - 12 = 50, exactly the widest label of the sizeHint() example.
    const QRectF label(box.left() + kPaddingLeft, box.top(), chevron.left() - kChevronGap - kPaddingLeft,
                       box.height());
    painter.drawText(label, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     QFontMetricsF(font).elidedText(currentLabel(), Qt::ElideRight, label.width()));
    paintIcon(painter, Icon::chevronUpDown, chevron, colors.textSecondary);
    painter.setOpacity(1);
    focusRing(painter, this, box, face.focused, false, 7);
}

} // namespace vesko
