/*
 * Paints logo balloons that rise, sway and fade in a repeating cycle. An animation writes the
 * cycle position into m_t and asks for a repaint; paintEvent then works out each balloon's place
 * from m_t alone, so no balloon keeps a position of its own. Show, hide and window events all lead
 * to updateRunning, which starts or pauses the animation. The logo pixmaps and their scaled copies
 * sit in two lists that follow the order of the balloon table.
 */
#include "sign_in_background.h"

#include "vesko_desktop/platform/asset_bundle.h"
#include "vesko_desktop/theme.h"

#include <QEvent>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace vesko {

// The table is built once and keeps its address, which logo() relies on to turn a balloon's
// reference into an index.
const std::vector<BalloonSpec>& FloatingBalloonsBackground::balloons() {
    static const std::vector<BalloonSpec> specs{
        {QStringLiteral("YouTube"), QStringLiteral("assets/images/youtube.png"), 0.08, 64, 0.85, 0.0, 24,
         0.1},
        {QStringLiteral("Instagram"), QStringLiteral("assets/images/instagram.png"), 0.88, 68, 0.8, 1.6, 28,
         0.35},
        {QStringLiteral("X"), QStringLiteral("assets/images/X.png"), 0.22, 54, 1.1, 3.2, 18, 0.6},
        {QStringLiteral("Reddit"), QStringLiteral("assets/images/reddit.png"), 0.74, 66, 0.95, 2.1, 26, 0.8},
        {QStringLiteral("Facebook"), QStringLiteral("assets/images/facebook.png"), 0.05, 56, 1.05, 4.5, 20,
         0.5},
        {QStringLiteral("Snapchat"), QStringLiteral("assets/images/snapchat.png"), 0.93, 60, 1.0, 0.9, 22,
         0.15},
        {QStringLiteral("YouTube"), QStringLiteral("assets/images/youtube.png"), 0.32, 50, 1.15, 2.8, 16,
         0.75},
        {QStringLiteral("Instagram"), QStringLiteral("assets/images/instagram.png"), 0.66, 58, 0.9, 5.1, 22,
         0.25},
        {QStringLiteral("Reddit"), QStringLiteral("assets/images/reddit.png"), 0.18, 58, 1.0, 1.2, 20, 0.9},
        {QStringLiteral("Facebook"), QStringLiteral("assets/images/facebook.png"), 0.82, 52, 1.1, 3.7, 18,
         0.45},
    };
    return specs;
}

FloatingBalloonsBackground::Placement FloatingBalloonsBackground::place(const BalloonSpec& balloon, qreal t,
                                                                        QSizeF size, bool dark) {
    // Only the fraction of the progress counts, so a balloon that leaves at the top begins again
    // below. With speed 1.1 and offset 0.6, t = 0.5 gives 1.15, so p is 0.15.
    const qreal progress = t * balloon.speed + balloon.phaseOffset;
    const qreal p = progress - std::floor(progress);
    const qreal pi = std::numbers::pi;
    // The sine runs through two full swings in one rise, moving the left edge by at most
    // swayAmplitude to either side of its base.
    const qreal left =
        balloon.xFraction * size.width() + std::sin(4 * pi * p + balloon.swayPhase) * balloon.swayAmplitude;
    // The path begins and ends out of sight: in a height of 800 a balloon of diameter 64 goes from
    // top 864 at p = 0 to -64 at p = 1.
    const qreal top = (1 - p) * (size.height() + 2 * balloon.diameter) - balloon.diameter;
    // Opacity is zero at both ends of the rise and highest halfway, which hides the jump from top
    // to bottom.
    const qreal opacity = std::clamp(std::sin(pi * p), 0.0, 1.0) * (dark ? 0.75 : 0.85);
    return {QRectF(left, top, balloon.diameter, balloon.diameter), opacity};
}

FloatingBalloonsBackground::FloatingBalloonsBackground(const AssetBundle& assets, QWidget* parent)
    : QWidget(parent)
    , m_animation(new QVariantAnimation(this)) {
    setObjectName(QStringLiteral("balloons"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    // Several balloons carry one logo: each is decoded once and shared.
    QHash<QString, QPixmap> decoded;
    for (const BalloonSpec& balloon : balloons()) {
        auto found = decoded.find(balloon.logoAsset);
        if (found == decoded.end()) {
            found = decoded.insert(balloon.logoAsset, assets.loadPixmap(balloon.logoAsset));
        }
        // One entry for each balloon, repeated logos included, so that the index matches the
        // table.
        m_logos.push_back(*found);
    }
    // The scaled copies start as null pixmaps of width 0, so the first paint of a balloon fills
    // its entry.
    m_scaled.resize(m_logos.size());
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    m_animation->setDuration(cycleMs);
    m_animation->setLoopCount(-1);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_t = value.toReal();
        update();
    });
}

FloatingBalloonsBackground::~FloatingBalloonsBackground() = default;

bool FloatingBalloonsBackground::isAnimating() const {
    return m_animation->state() == QAbstractAnimation::Running;
}

// Moves both the painted position and the animation's clock; with m_t alone, the next tick of a
// running animation would jump back. A t of 0.5 becomes 11000 ms.
void FloatingBalloonsBackground::setCyclePosition(qreal t) {
    m_t = t;
    m_animation->setCurrentTime(static_cast<int>(t * cycleMs));
    update();
}

// The top-level window can differ from one show to the next if the widget was reparented, so the
// filter moves from the old window to the new one.
void FloatingBalloonsBackground::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (window() != m_watchedWindow) {
        if (m_watchedWindow) {
            m_watchedWindow->removeEventFilter(this);
        }
        m_watchedWindow = window();
        m_watchedWindow->installEventFilter(this);
    }
    updateRunning();
}

void FloatingBalloonsBackground::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    updateRunning();
}

bool FloatingBalloonsBackground::eventFilter(QObject* watched, QEvent* event) {
    // The queued call lets the window finish handling the event before updateRunning reads its
    // state. The event itself is passed on, not consumed.
    if (watched == m_watchedWindow && (event->type() == QEvent::WindowStateChange ||
                                       event->type() == QEvent::Show || event->type() == QEvent::Hide)) {
        // The window's own state is set by the time its event arrives.
        QMetaObject::invokeMethod(this, &FloatingBalloonsBackground::updateRunning, Qt::QueuedConnection);
    }
    return QWidget::eventFilter(watched, event);
}

// Acts only when the wanted state differs from the current one, so repeated events do no harm.
// Pausing, unlike stopping, keeps the animation's current time.
void FloatingBalloonsBackground::updateRunning() {
    const QWidget* top = window();
    const bool onScreen = isVisible() && top->isVisible() && !top->isMinimized();
    if (onScreen && !isAnimating()) {
        m_animation->start();
        m_animation->setCurrentTime(static_cast<int>(m_t * cycleMs));
    } else if (!onScreen && isAnimating()) {
        m_animation->pause();
    }
}

// `balloon` must be a reference into balloons(), not a copy, because its index is computed from
// its address. The result is a null pixmap when the asset gave no image.
const QPixmap& FloatingBalloonsBackground::logo(const BalloonSpec& balloon, int pixels) {
    const auto index = static_cast<std::size_t>(&balloon - balloons().data());
    QPixmap& scaled = m_scaled[index];
    // Scaling is redone when the wanted width changes, as when the window moves to a screen with
    // another pixel ratio.
    if (scaled.width() != pixels && !m_logos[index].isNull()) {
        scaled = m_logos[index].scaled(pixels, pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    return scaled;
}

void FloatingBalloonsBackground::paintEvent(QPaintEvent*) {
    if (width() == 0 || height() == 0) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const VeskoColors& colors = VeskoColors::of(this);
    const bool dark = VeskoColors::of(this).isDark();
    const qreal ratio = devicePixelRatioF();
    for (const BalloonSpec& balloon : balloons()) {
        const Placement at = place(balloon, m_t, size(), dark);
        // The 20-pixel margin keeps a balloon whose disc is just outside the widget but whose
        // shadow, reaching up to 12 pixels past the disc, still shows.
        if (at.opacity <= 0 || !at.rect.intersects(QRectF(rect()).adjusted(-20, -20, 20, 20))) {
            continue;
        }
        painter.setOpacity(at.opacity);
        // A soft shadow below, then the glassy disc with a thin rim.
        QRadialGradient shadow(at.rect.center() + QPointF(0, balloon.diameter * 0.12),
                               balloon.diameter * 0.62);
        // The shadow keeps its full strength to 70% of the gradient's radius, then fades to
        // nothing at the edge.
        shadow.setColorAt(0.7, QColor(0, 0, 0, dark ? 70 : 28));
        shadow.setColorAt(1.0, QColor(0, 0, 0, 0));
        painter.setPen(Qt::NoPen);
        painter.setBrush(shadow);
        painter.drawEllipse(at.rect.adjusted(-8, -4, 8, 12));
        painter.setBrush(withOpacity(colors.surface, dark ? 0.35 : 0.55));
        painter.setPen(QPen(withOpacity(colors.text, 0.12), 1));
        painter.drawEllipse(at.rect);
        const qreal side = balloon.diameter * 0.56;
        const QRectF logoRect(at.rect.center() - QPointF(side / 2, side / 2), QSizeF(side, side));
        // The logo is scaled to device pixels so it stays sharp: diameter 64 gives a side of
        // 35.84, hence 36 pixels at ratio 1 and 72 at ratio 2.
        const QPixmap& image = logo(balloon, qRound(side * ratio));
        if (!image.isNull()) {
            QPainterPath rounded;
            rounded.addRoundedRect(logoRect, balloon.diameter * 0.24 * 0.56, balloon.diameter * 0.24 * 0.56);
            // Saving and restoring confines the clip to this logo; otherwise it would cut off the
            // balloons painted after it.
            painter.save();
            painter.setClipPath(rounded);
            painter.drawPixmap(logoRect, image, QRectF(image.rect()));
            painter.restore();
        }
    }
}

} // namespace vesko
