#pragma once

#include <QFontMetricsF>
#include <QRectF>
#include <QString>

class QPainter;

namespace vesko {

// Text with tabular figures: every digit takes the width of the widest digit of the font, so times
// stacked in a column or changing in place keep their digits lined up whatever the font's own figures.
// (Qt 6.4 cannot ask the font for its tabular figures.)
qreal tabularWidth(const QFontMetricsF& metrics, const QString& text);

// Draws the text on one line in `box` with the painter's font and pen, aligned by `alignment`
// (horizontal: left, right or centre; vertical: top, bottom or centre).
void drawTabular(QPainter& painter, const QRectF& box, Qt::Alignment alignment, const QString& text);

} // namespace vesko
