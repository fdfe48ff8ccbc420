/*
 * Animates a ring of ticks with a timer that advances one step at a time and requests a repaint.
 * The timer follows visibility: showing the widget starts it and hiding stops it, so a hidden
 * spinner causes no wake-ups and isSpinning() is false until the first show.
 */
#include "spinner.h"

#include "accessibility.h"

#include <QPainter>
#include <QTimer>

namespace vesko {

Spinner::Spinner(int radius, ColorRole color, QWidget* parent)
    : QWidget(parent)
    , m_radius(radius)
    , m_color(color)
    , m_timer(new QTimer(this)) {
    setObjectName(QStringLiteral("spinner"));
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setKitAccessibleRole(this, QAccessible::Animation);
    // One step per tick, so a full turn takes about a second whatever tickCount is.
    m_timer->setInterval(1000 / tickCount);
    connect(m_timer, &QTimer::timeout, this, [this] {
        m_step = (m_step + 1) % tickCount;
        update();
    });
}

void Spinner::setColorRole(ColorRole color) {
    if (color == m_color) {
        return;
    }
    m_color = color;
    update();
}

bool Spinner::isSpinning() const {
    return m_timer->isActive();
}

void Spinner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor color = VeskoColors::of(this).role(m_color);
    const qreal radius = qMin(width(), height()) / 2.0;
    // Radius 10 gives a width of 2; radius 5 would give 1 and is raised to 1.5.
    const qreal tickWidth = qMax<qreal>(1.5, radius / 5);
    painter.translate(QRectF(rect()).center());
    // The tick at the current step is brightest; the ones behind it fade out.
    for (int i = 0; i < tickCount; ++i) {
        // Adding tickCount keeps the remainder from going negative. Age 0 is fully opaque and the
        // oldest tick, age tickCount - 1, is left at 0.25.
        const int age = (m_step - i + tickCount) % tickCount;
        QPen pen(withOpacity(color, 1.0 - 0.75 * age / (tickCount - 1)), tickWidth, Qt::SolidLine,
                 Qt::RoundCap);
        painter.setPen(pen);
        // Each angle is measured from the top, so the rotation is undone before the next tick.
        painter.save();
        painter.rotate(360.0 * i / tickCount);
        // Stops half a width short because the round cap adds that much: at radius 10 the line
        // ends at 9 and the cap reaches 10.
        painter.drawLine(QPointF(0, -radius * 0.5), QPointF(0, -radius + tickWidth / 2));
        painter.restore();
    }
}

void Spinner::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_timer->start();
}

void Spinner::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    m_timer->stop();
}

} // namespace vesko
