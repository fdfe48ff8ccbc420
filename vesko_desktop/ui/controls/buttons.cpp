/*
 * Paints the text and icon buttons and works out their sizes. The setters return early on an equal
 * value; otherwise they store it and schedule a repaint, with a new layout pass where the width
 * may change. Painting takes hover, press, focus and enabled state from Pressable and looks the
 * colours up in the theme again on each paint, so no look is cached here. Sizing and painting of
 * the text button share one label font, which keeps the measured width true to what is drawn.
 */
#include "buttons.h"

#include "field_face.h"
#include "keyboard_highlight.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

namespace vesko {

namespace {

constexpr int kButtonHeight = 30;
constexpr int kButtonPadding = 12;

struct ButtonColors {
    QColor fill;
    QColor text;
    QColor border;
    QColor overlay;
};

// Gives the colours for one kind. The overlay is what hovering and pressing mix into the fill, so
// it has to contrast with that fill: the primary kind uses its light-on-inverse text colour, the
// others the ordinary text colour, even where their own label is accent or danger.
ButtonColors buttonColors(ButtonKind kind, const VeskoColors& c) {
    switch (kind) {
    case ButtonKind::primary:
        return {c.inverse, c.onInverse, Qt::transparent, c.onInverse};
    case ButtonKind::secondary:
        return {c.surface, c.text, c.border, c.text};
    case ButtonKind::plain:
        return {Qt::transparent, c.accent, Qt::transparent, c.text};
    case ButtonKind::destructive:
        return {c.surface, c.danger, c.border, c.text};
    }
    // Reached only by a value outside the four kinds, which then looks like a secondary button.
    return {c.surface, c.text, c.border, c.text};
}

} // namespace

VButton::VButton(const QString& text, ButtonKind kind, QWidget* parent)
    : Pressable(parent)
    , m_text(text)
    , m_kind(kind) {
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

void VButton::setText(const QString& text) {
    if (text == m_text) {
        return;
    }
    m_text = text;
    updateGeometry();
    update();
    // The label serves as the accessible name unless one is set explicitly.
    notifyAccessibleName();
}

void VButton::setKind(ButtonKind kind) {
    if (kind == m_kind) {
        return;
    }
    m_kind = kind;
    // The primary kind has a heavier label, so changing the kind can change the preferred width.
    updateGeometry();
    update();
}

QString VButton::accessibleText() const {
    const QString name = accessibleName();
    return name.isEmpty() ? m_text : name;
}

QFont VButton::labelFont() const {
    QFont result = font();
    result.setPixelSize(13);
    result.setWeight(m_kind == ButtonKind::primary ? QFont::DemiBold : QFont::Normal);
    return result;
}

// Rounds the label width up so that it is not elided at this size: a label 40.2 wide gives 41 + 2
// × 12 = 65.
QSize VButton::sizeHint() const {
    const qreal text = QFontMetricsF(labelFont()).horizontalAdvance(m_text);
    return {static_cast<int>(std::ceil(text)) + 2 * kButtonPadding, kButtonHeight};
}

// Room for an ellipsis between the paddings. The smaller of the two widths is taken, so an empty
// or very short label does not get a minimum above its preferred width.
QSize VButton::minimumSizeHint() const {
    const qreal ellipsis = QFontMetricsF(labelFont()).horizontalAdvance(QStringLiteral("…"));
    return {qMin(sizeHint().width(), static_cast<int>(std::ceil(ellipsis)) + 2 * kButtonPadding),
            kButtonHeight};
}

void VButton::paintEvent(QPaintEvent*) {
    const PressableState face = state();
    const VeskoColors& palette = VeskoColors::of(this);
    const ButtonColors colors = buttonColors(m_kind, palette);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(face.enabled ? 1.0 : 0.45);

    const QRectF box = QRectF(rect());
    QColor fill = colors.fill;
    // Pressed is tested first, so a button both pressed and hovered gets the 0.14 tint and not
    // 0.07.
    if (face.pressed) {
        fill = blendOver(fill, withOpacity(colors.overlay, 0.14));
    } else if (face.hovered) {
        fill = blendOver(fill, withOpacity(colors.overlay, 0.07));
    }
    paintFieldFace(painter, box, fill, colors.border);

    const QFont font = labelFont();
    painter.setFont(font);
    painter.setPen(colors.text);
    const QRectF textBox = box.adjusted(kButtonPadding, 0, -kButtonPadding, 0);
    const QString shown = QFontMetricsF(font).elidedText(m_text, Qt::ElideRight, textBox.width());
    painter.drawText(textBox, Qt::AlignCenter | Qt::TextSingleLine, shown);

    focusRing(painter, this, box, face.focused, false, 7);
}

VIconButton::VIconButton(Icon icon, const QString& toolTip, int iconSize, QWidget* parent)
    : Pressable(parent)
    , m_icon(icon)
    , m_iconSize(iconSize) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setToolTipText(toolTip);
}

void VIconButton::setIcon(Icon icon) {
    if (icon != m_icon) {
        m_icon = icon;
        update();
    }
}

void VIconButton::setIconSize(int size) {
    if (size != m_iconSize) {
        m_iconSize = size;
        // The widget stays 28 × 28 whatever the icon size, so a repaint is enough.
        update();
    }
}

void VIconButton::paintEvent(QPaintEvent*) {
    const PressableState face = state();
    const VeskoColors& colors = VeskoColors::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect());
    if (face.pressed || face.hovered) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(face.pressed ? colors.pressed : colors.hover);
        painter.drawRoundedRect(box, 6, 6);
    }
    painter.setOpacity(face.enabled ? 1.0 : 0.4);
    // Centres the icon: with size 16 in a 28-wide box it starts at 14 - 8 = 6.
    const QRectF glyph(box.center().x() - m_iconSize / 2.0, box.center().y() - m_iconSize / 2.0, m_iconSize,
                       m_iconSize);
    paintIcon(painter, m_icon, glyph, colors.textSecondary);
    // Restores full opacity so the focus ring is not dimmed with the icon.
    painter.setOpacity(1);
    focusRing(painter, this, box, face.focused, false, 6);
}

} // namespace vesko
