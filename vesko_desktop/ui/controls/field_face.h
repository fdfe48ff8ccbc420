#pragma once

#include <QColor>
#include <QPainter>
#include <QPen>
#include <QRectF>

namespace vesko {

// The rounded face that buttons and drop-down fields share: the fill, then a 0.5-wide border inside its
// edge unless the border is transparent.
inline void paintFieldFace(QPainter& painter, const QRectF& box, const QColor& fill, const QColor& border) {
    constexpr qreal radius = 7;
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(box, radius, radius);
    if (border.alpha() > 0) {
        painter.setPen(QPen(border, 0.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(box.adjusted(0.25, 0.25, -0.25, -0.25), radius - 0.25, radius - 0.25);
    }
}

} // namespace vesko
