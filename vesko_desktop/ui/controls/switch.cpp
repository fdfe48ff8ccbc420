#include "switch.h"

#include "keyboard_highlight.h"
#include "vesko_desktop/theme.h"

#include <QPainter>
#include <QVariantAnimation>

namespace vesko {

namespace {

// The toolkit's standard switch, drawn at 72 %.
constexpr qreal kScale = 0.72;
constexpr qreal kTrackWidth = 52 * kScale;
constexpr qreal kTrackHeight = 32 * kScale;
constexpr qreal kThumbOff = 16 * kScale;
constexpr qreal kThumbOn = 24 * kScale;
constexpr qreal kThumbPressed = 28 * kScale;
constexpr qreal kHalo = 40 * kScale;
constexpr qreal kOutline = 1.5 * kScale;
constexpr qreal kFocusGap = 1.5;

} // namespace

VSwitch::VSwitch(QWidget* parent)
    : Pressable(parent)
    , m_animation(new QVariantAnimation(this)) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_animation->setDuration(200);
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& position) {
        m_position = position.toReal();
        update();
    });
}

void VSwitch::setValue(bool value) {
    if (value == m_value) {
        return;
    }
    m_value = value;
    const qreal target = value ? 1 : 0;
    m_animation->stop();
    if (isVisible()) {
        m_animation->setStartValue(m_position);
        m_animation->setEndValue(target);
        m_animation->start();
    } else {
        m_position = target;
        update();
    }
    notifyAccessibleChecked();
}

void VSwitch::setOnChanged(std::function<void(bool)> onChanged) {
    m_onChanged = std::move(onChanged);
    if (m_onChanged) {
        setAction([this] { m_onChanged(!m_value); });
    } else {
        setAction({});
    }
}

void VSwitch::setAccessibleLabel(const QString& label) {
    if (label != accessibleName()) {
        setAccessibleName(label);
    }
}

void VSwitch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintSwitch(painter, this, QRectF(rect()), m_position, state());
}

void paintSwitch(QPainter& painter, const QWidget* widget, const QRectF& box, qreal position,
                 const PressableState& face) {
    const VeskoColors& colors = VeskoColors::of(widget);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (!face.enabled) {
        painter.setOpacity(0.45);
    }
    const qreal right = box.x() + box.width();
    const qreal middle = box.y() + box.height() / 2;
    // In a box smaller than the track, the track fills the box's height or width, whichever is reached
    // first.
    if (const qreal scale = qMin(box.width() / kTrackWidth, box.height() / kTrackHeight); scale < 1) {
        painter.translate(right, middle);
        painter.scale(scale, scale);
        painter.translate(-right, -middle);
    }
    // Scaled about the right-centre point: the track ends at the box's right edge, flush with the other
    // trailing controls of a row.
    const QRectF track(right - kTrackWidth, middle - kTrackHeight / 2, kTrackWidth, kTrackHeight);
    const qreal radius = kTrackHeight / 2;
    const qreal t = position;

    const QColor trackColor = mixColor(colors.trackOff, VeskoColors::brandOrange(), t);
    painter.setPen(Qt::NoPen);
    painter.setBrush(trackColor);
    painter.drawRoundedRect(track, radius, radius);
    if (t < 1) {
        painter.setPen(QPen(withOpacity(colors.textTertiary, 1 - t), kOutline));
        painter.setBrush(Qt::NoBrush);
        const qreal inset = kOutline / 2;
        painter.drawRoundedRect(track.adjusted(inset, inset, -inset, -inset), radius - inset, radius - inset);
    }

    const qreal travel = track.width() - kTrackHeight;
    const QPointF centre(track.left() + radius + travel * t, track.center().y());
    if (face.hovered || face.pressed) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(face.pressed ? withOpacity(colors.hover, 2) : colors.hover);
        painter.drawEllipse(centre, kHalo / 2, kHalo / 2);
    }
    const qreal diameter = face.pressed ? kThumbPressed : kThumbOff + (kThumbOn - kThumbOff) * t;
    const QColor thumb = mixColor(colors.textTertiary, VeskoColors::onBrand(), t);
    painter.setPen(Qt::NoPen);
    painter.setBrush(thumb);
    painter.drawEllipse(centre, diameter / 2, diameter / 2);

    painter.setOpacity(1);
    // The track reaches the box's edge, so the ring lies on the track's edge, as a segment's does.
    focusRing(painter, widget, track, face.focused, false, radius);
    if (face.focused && t > 0) {
        // A line of the surface colour inside the ring parts it from the orange track, which is close
        // to the accent in the dark theme.
        painter.setPen(QPen(colors.surface, kFocusGap));
        painter.setBrush(Qt::NoBrush);
        const qreal inset = 2 + kFocusGap / 2;
        painter.drawRoundedRect(track.adjusted(inset, inset, -inset, -inset), radius - inset, radius - inset);
    }
    painter.restore();
}

} // namespace vesko
