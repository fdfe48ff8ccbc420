/*
 * Measures and paints a line in two kinds of piece: runs of non-digits, at their natural advance,
 * and single digits, each in a cell of one shared width. Drawing first measures the whole text to
 * align it, then splits it the same way, so both loops must advance alike or right-aligned and
 * centred text shifts.
 */
#include "tabular_text.h"

#include <QPainter>

namespace vesko {

namespace {

qreal figureWidth(const QFontMetricsF& metrics) {
    qreal widest = 0;
    for (char digit = '0'; digit <= '9'; ++digit) {
        widest = qMax(widest, metrics.horizontalAdvance(QLatin1Char(digit)));
    }
    return widest;
}

} // namespace

qreal tabularWidth(const QFontMetricsF& metrics, const QString& text) {
    const qreal figure = figureWidth(metrics);
    qreal width = 0;
    qsizetype run = 0; // start of the current run of non-digits
    // The extra pass at `text.size()` adds the run after the last digit. "12:30" gives four
    // figures plus the advance of ":"; empty text gives 0.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i].isDigit()) {
            width += metrics.horizontalAdvance(text.mid(run, i - run));
            if (i < text.size()) {
                width += figure;
            }
            run = i + 1;
        }
    }
    return width;
}

void drawTabular(QPainter& painter, const QRectF& box, Qt::Alignment alignment, const QString& text) {
    const QFontMetricsF metrics(painter.font());
    const qreal figure = figureWidth(metrics);
    const qreal width = tabularWidth(metrics, text);
    qreal x = box.left();
    if (alignment & Qt::AlignRight) {
        x = box.right() - width;
    } else if (alignment & Qt::AlignHCenter) {
        x = box.center().x() - width / 2;
    }
    // `drawText` at a point takes the baseline, not the top, hence the ascent.
    qreal baseline = box.top() + metrics.ascent();
    if (alignment & Qt::AlignBottom) {
        baseline = box.bottom() - metrics.descent();
    } else if (alignment & Qt::AlignVCenter) {
        baseline = box.center().y() - metrics.height() / 2 + metrics.ascent();
    }
    qsizetype run = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !text[i].isDigit()) {
            continue;
        }
        const QString plain = text.mid(run, i - run);
        painter.drawText(QPointF(x, baseline), plain);
        x += metrics.horizontalAdvance(plain);
        if (i < text.size()) {
            const QString digit(text[i]);
            // Centres a narrower digit in its cell: 5 wide in 8 starts 1.5 in.
            painter.drawText(QPointF(x + (figure - metrics.horizontalAdvance(digit)) / 2, baseline), digit);
            x += figure;
        }
        run = i + 1;
    }
}

} // namespace vesko
