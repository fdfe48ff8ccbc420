/*
 * Draws the sign-in page's buttons by hand on top of Pressable, whose state() supplies the
 * enabled, hovered, pressed and focused flags. BusyButton adds a centred spinner child that
 * setBusy shows or hides; the provider and brand buttons build on it and leave out their label
 * while busy, so the spinner stands in its place. LinkButton has no busy state and derives
 * straight from Pressable.
 */
#include "sign_in_buttons.h"

#include "vesko_desktop/ui/controls/keyboard_highlight.h"
#include "vesko_desktop/ui/controls/spinner.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>

namespace vesko {

// BusyButton

BusyButton::BusyButton(int spinnerRadius, ColorRole spinnerColor, QWidget* parent)
    : Pressable(parent)
    , m_spinner(new Spinner(spinnerRadius, spinnerColor, this)) {
    m_spinner->hide();
}

// Changes only the spinner and the painting; the button's enabled state is left as it is.
void BusyButton::setBusy(bool busy) {
    if (busy == m_busy) {
        return;
    }
    m_busy = busy;
    m_spinner->setVisible(busy);
    update();
}

// The spinner is in no layout, so it is centred again on each resize: 20 pixels wide in a button
// of 300, it sits at x = 140.
void BusyButton::resizeEvent(QResizeEvent*) {
    const QSize spinner = m_spinner->sizeHint();
    m_spinner->move((width() - spinner.width()) / 2, (height() - spinner.height()) / 2);
}

// ProviderSignInButton

ProviderSignInButton::ProviderSignInButton(QString label, const QByteArray& icon,
                                           std::optional<ColorRole> tint, QWidget* parent)
    : BusyButton(10, ColorRole::text, parent)
    , m_label(std::move(label))
    , m_icon(new QSvgRenderer(icon, this))
    , m_tint(tint) {}

ProviderSignInButton::~ProviderSignInButton() = default;

void ProviderSignInButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const VeskoColors& colors = VeskoColors::of(this);
    const PressableState face = state();
    // A busy button keeps full opacity even when disabled, so that it reads as working and not as
    // unavailable.
    painter.setOpacity(face.enabled || isBusy() ? 1.0 : 0.45);
    QPainterPath shape;
    // The half-pixel inset puts the one-pixel border on whole pixels, inside the widget.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
    QColor fill = withOpacity(colors.surface, 0.7);
    // Pressed is tested first because a button under the pointer is usually hovered as well.
    if (face.pressed) {
        fill = blendOver(fill, colors.pressed);
    } else if (face.hovered) {
        fill = blendOver(fill, colors.hover);
    }
    painter.fillPath(shape, fill);
    painter.setPen(QPen(colors.border, 1));
    painter.drawPath(shape);
    focusRing(painter, this, rect(), face.focused, false, 16);
    // The face, border and focus ring are already painted here; only the icon and label give way
    // to the spinner.
    if (isBusy()) {
        return;
    }
    QFont font = painter.font();
    font.setPixelSize(15);
    font.setWeight(QFont::DemiBold);
    painter.setFont(font);
    const int iconSize = 20;
    const int gap = 10;
    const QFontMetrics metrics(font);
    // Leaves 16 pixels free at each side: a width of 300 gives the label 238 before it is elided.
    const int room = width() - 32 - iconSize - gap;
    const QString text = metrics.elidedText(m_label, Qt::ElideRight, room);
    // Icon and label are centred as one group. At width 300 with a text of 120, the total is 150,
    // so the icon starts at 75 and the text at 105.
    const int total = iconSize + gap + metrics.horizontalAdvance(text);
    const int left = (width() - total) / 2;
    const QRectF iconRect(left, (height() - iconSize) / 2.0, iconSize, iconSize);
    // An icon that failed to load is left out, but its space stays reserved.
    if (m_icon->isValid()) {
        if (m_tint) {
            // Paint the icon into a mask and fill the mask with the tint.
            const qreal ratio = devicePixelRatioF();
            // The mask is sized in device pixels, 40 by 40 at ratio 2, while drawing still uses 20
            // by 20 coordinates.
            QImage image(QSize(iconSize, iconSize) * ratio, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(ratio);
            image.fill(Qt::transparent);
            QPainter iconPainter(&image);
            m_icon->render(&iconPainter, QRectF(0, 0, iconSize, iconSize));
            // SourceIn keeps the alpha already in the image and replaces its colour, so the fill
            // tints only the icon's shape.
            iconPainter.setCompositionMode(QPainter::CompositionMode_SourceIn);
            iconPainter.fillRect(QRectF(0, 0, iconSize, iconSize), colors.role(*m_tint));
            // Painting on the image must end before the image is drawn elsewhere.
            iconPainter.end();
            painter.drawImage(iconRect, image);
        } else {
            m_icon->render(&painter, iconRect);
        }
    }
    painter.setPen(colors.text);
    painter.drawText(QRectF(left + iconSize + gap, 0, width() - left - iconSize - gap, height()),
                     Qt::AlignVCenter | Qt::AlignLeft, text);
}

// BrandButton

BrandButton::BrandButton(QString label, QWidget* parent)
    : BusyButton(9, ColorRole::onBrandButton, parent)
    , m_label(std::move(label)) {}

void BrandButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const PressableState face = state();
    painter.setOpacity(face.enabled || isBusy() ? 1.0 : 0.45);
    QColor fill = VeskoColors::brandOrange();
    if (face.pressed) {
        fill = fill.darker(112);
    } else if (face.hovered) {
        fill = fill.lighter(106);
    }
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 14, 14);
    painter.fillPath(shape, fill);
    // The outline is inset by 1, so the 2-pixel ring fits exactly within the widget's edge.
    if (face.focused) {
        painter.setPen(QPen(VeskoColors::of(this).text, 2));
        painter.drawPath(shape);
    }
    if (!isBusy()) {
        QFont font = painter.font();
        font.setPixelSize(15);
        font.setWeight(QFont::DemiBold);
        painter.setFont(font);
        painter.setPen(VeskoColors::onBrandButton());
        painter.drawText(rect(), Qt::AlignCenter, m_label);
    }
}

// LinkButton

LinkButton::LinkButton(QString label, QWidget* parent)
    : Pressable(parent)
    , m_label(std::move(label)) {}

QSize LinkButton::sizeHint() const {
    // Measures with the same font that paintEvent uses, plus one spare pixel on each side.
    const QFontMetrics metrics(labelFont());
    return {metrics.horizontalAdvance(m_label) + 2, metrics.height() + 2};
}

void LinkButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const PressableState face = state();
    painter.setFont(labelFont());
    painter.setPen(face.hovered ? VeskoColors::brandOrange() : VeskoColors::of(this).text);
    painter.drawText(rect(), Qt::AlignCenter, m_label);
    if (face.focused) {
        painter.setPen(QPen(VeskoColors::of(this).text, 1, Qt::DotLine));
        // A one-pixel pen draws the right and bottom sides just past the rectangle, so it is
        // shrunk by 1 to keep them visible.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

// Starts from the widget's own font, so the family is inherited while size, weight and underline
// are fixed.
QFont LinkButton::labelFont() const {
    QFont font = this->font();
    font.setPixelSize(12);
    font.setBold(true);
    font.setUnderline(true);
    return font;
}

} // namespace vesko
