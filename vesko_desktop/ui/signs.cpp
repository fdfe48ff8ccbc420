/*
 * Paints two small status signs, a circle and a warning triangle, centred in whatever rectangle
 * the layout gives them. Both keep a colour role instead of a colour and resolve it at paint time,
 * so a repaint is enough to pick up other colours.
 */
#include "signs.h"

#include "accessibility.h"
#include "icons.h"

#include <QPainter>

namespace vesko {

Dot::Dot(ColorRole color, int diameter, QWidget* parent)
    : QWidget(parent)
    , m_color(color)
    , m_diameter(diameter) {
    setKitAccessibleRole(this, QAccessible::Graphic);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void Dot::setColorRole(ColorRole color) {
    if (color != m_color) {
        m_color = color;
        update();
    }
}

void Dot::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(VeskoColors::of(this).role(m_color));
    // The floating-point rectangle gives the true middle: for an 8 by 8 widget it is (4, 4), where
    // QRect::center() would give (3, 3) and shift the circle up and left.
    const QPointF centre = QRectF(rect()).center();
    painter.drawEllipse(centre, m_diameter / 2.0, m_diameter / 2.0);
}

Attention::Attention(ColorRole color, int size, QWidget* parent)
    : QWidget(parent)
    , m_color(color)
    , m_size(size) {
    setKitAccessibleRole(this, QAccessible::Graphic);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void Attention::setColorRole(ColorRole color) {
    if (color != m_color) {
        m_color = color;
        update();
    }
}

void Attention::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRectF box = QRectF(rect());
    const QRectF square(box.center().x() - m_size / 2.0, box.center().y() - m_size / 2.0, m_size, m_size);
    paintIcon(painter, Icon::warning, square, VeskoColors::of(this).role(m_color));
}

} // namespace vesko
