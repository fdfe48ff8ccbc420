/*
 * Paints a week's schedule as a strip of hour labels above seven day rows, each a day label and a
 * track with that day's blocks drawn over it. setSchedule and setToday store a changed value and
 * ask for a repaint, and paintEvent works the picture out afresh from both. The height is fixed
 * once in the constructor from the font metrics, while the width may stretch, so times are scaled
 * to the current width.
 */
#include "week_preview.h"

#include "vesko_desktop/format.h"
#include "vesko_desktop/theme.h"
#include "vesko_desktop/ui/controls/tabular_text.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

namespace vesko {

namespace {

constexpr qreal kStripHeight = 14;
constexpr qreal kStripGap = 4;
constexpr qreal kRowPadding = 2.5;
constexpr qreal kBarHeight = 8;

} // namespace

WeekPreview::WeekPreview(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("weekPreview"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // If the label font is 15 high, a row is 2.5 + 15 + 2.5 = 20 and the widget 14 + 4 + 7 * 20 =
    // 158. Rounding up keeps a fractional height from cutting into the last row.
    setFixedHeight(static_cast<int>(std::ceil(kStripHeight + kStripGap + 7 * rowHeight())));
}

QFont WeekPreview::dayFont(bool today) const {
    QFont label = font();
    label.setPixelSize(12);
    label.setWeight(today ? QFont::DemiBold : QFont::Normal);
    return label;
}

// A row holds its day label and the bar, with 2.5 above and below the taller of them.
qreal WeekPreview::rowHeight() const {
    // Measures the DemiBold label whichever day is today, so the row height does not depend on
    // m_today.
    return kRowPadding + qMax(kBarHeight, QFontMetricsF(dayFont(true)).height()) + kRowPadding;
}

void WeekPreview::setSchedule(const Schedule& schedule) {
    if (schedule == m_schedule) {
        return;
    }
    m_schedule = schedule;
    update();
}

void WeekPreview::setToday(int today) {
    if (today == m_today) {
        return;
    }
    m_today = today;
    update();
}

QSize WeekPreview::sizeHint() const {
    return {400, height()};
}

QSize WeekPreview::minimumSizeHint() const {
    return {static_cast<int>(labelWidth) + 60, height()};
}

void WeekPreview::paintEvent(QPaintEvent*) {
    const VeskoColors& colors = VeskoColors::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    // The hour strip; the first and last labels are shifted to stay inside it.
    QFont small = font();
    small.setPixelSize(11);
    painter.setFont(small);
    painter.setPen(colors.textSecondary);
    const qreal stripWidth = width() - labelWidth;
    const QFontMetricsF metrics(small);
    for (int hour = 0; hour <= 24; hour += 6) {
        const QString text = QStringLiteral("%1:00").arg(hour, 2, 10, QLatin1Char('0'));
        // The middle labels move left by 13 to sit about centred on their hour. On a strip 240
        // wide, 12:00 starts at 34 + 120 - 13 = 141 and 24:00 at 34 + 240 - 26 = 248.
        const qreal shift = hour == 0 ? 0 : hour == 24 ? 26 : 13;
        const qreal textWidth = tabularWidth(metrics, text);
        // A font wider than the shift allows for still keeps the last label inside the strip.
        const qreal x = qMin(labelWidth + hour / 24.0 * stripWidth - shift, width() - textWidth);
        drawTabular(painter, QRectF(x, 0, textWidth, kStripHeight), Qt::AlignLeft | Qt::AlignVCenter, text);
    }

    const qreal row = rowHeight();
    const QColor brand = VeskoColors::brandOrange();
    for (int day = 1; day <= 7; ++day) {
        const qreal top = kStripHeight + kStripGap + (day - 1) * row;
        const bool today = day == m_today;
        painter.setFont(dayFont(today));
        painter.setPen(today ? colors.accent : colors.textSecondary);
        painter.drawText(QRectF(0, top, labelWidth, row),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, dayName(day));
        const QRectF bar(labelWidth, top + (row - kBarHeight) / 2, stripWidth, kBarHeight);
        painter.setPen(Qt::NoPen);
        painter.setBrush(colors.track);
        painter.drawRoundedRect(bar, 4, 4);
        painter.setBrush(brand);
        for (const ScheduleBlock& block : m_schedule.on(day)) {
            // Minutes of the day become a fraction of the bar. On a bar 360 wide, a block starting
            // at 540 and lasting 60 minutes begins 135 from the left and is 15 wide; one shorter
            // than 8 minutes is widened to 2 so that it stays visible.
            const qreal x = bar.left() + block.start() / 1440.0 * bar.width();
            const qreal width = qMax(qreal(2), block.minutes() / 1440.0 * bar.width());
            painter.drawRoundedRect(QRectF(x, bar.top(), width, kBarHeight), 4, 4);
        }
    }
}

} // namespace vesko
