/*
 * Paints small fixed-size status graphics. The base class holds the colour role and side length,
 * and each subclass draws its shape centred in the widget from those two values.
 */
#include "signs.h"

#include "accessibility.h"
#include "icons.h"

#include <QPainter>

namespace vesko {

Sign::Sign(ColorRole color, int side, QWidget* parent)
    : QWidget(parent)
    , m_color(color)
    , m_side(side) {
    setKitAccessibleRole(this, QAccessible::Graphic);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void Sign::setColorRole(ColorRole color) {
    if (color != m_color) {
        m_color = color;
        update();
    }
}

// Looked up on each call, so only the role is stored and never a finished colour.
QColor Sign::color() const {
    return VeskoColors::of(this).role(m_color);
}

Dot::Dot(ColorRole color, int diameter, QWidget* parent)
    : Sign(color, diameter, parent) {}

void Dot::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color());
    const QPointF centre = QRectF(rect()).center();
    painter.drawEllipse(centre, side() / 2.0, side() / 2.0);
}

Attention::Attention(ColorRole color, int size, QWidget* parent)
    : Sign(color, size, parent) {}

void Attention::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRectF box = QRectF(rect());
    // Centred even if the widget is larger than the sign: side 13 in a 15 by 17 rectangle starts
    // at (1, 2).
    const QRectF square(box.center().x() - side() / 2.0, box.center().y() - side() / 2.0, side(), side());
    paintIcon(painter, Icon::warning, square, color());
}

} // namespace vesko
