/*
 * Draws a line half a pixel thick along the top or left edge of a widget 1 pixel thick, in the
 * theme's hairline colour.
 */
#include "hairline.h"

#include "vesko_desktop/theme.h"

#include <QPainter>

namespace vesko {

Hairline::Hairline(Qt::Orientation orientation, int length, QWidget* parent)
    : QWidget(parent)
    , m_orientation(orientation) {
    setObjectName(QStringLiteral("hairline"));
    // A horizontal line stretches with its layout and ignores `length`; a vertical one is exactly
    // `length` high.
    if (orientation == Qt::Horizontal) {
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    } else {
        setFixedSize(1, length);
    }
}

void Hairline::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QColor color = VeskoColors::of(this).hairline;
    if (m_orientation == Qt::Horizontal) {
        painter.fillRect(QRectF(0, 0, width(), 0.5), color);
    } else {
        painter.fillRect(QRectF(0, 0, 0.5, height()), color);
    }
}

} // namespace vesko
