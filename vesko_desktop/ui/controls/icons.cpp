/*
 * Turns the app's SVG drawings into images of one colour, painted directly by paintIcon() or
 * wrapped in a QIcon by tintedIcon(). Both go through tinted(), which looks in a cache keyed by
 * icon, pixel size and colour and renders only on a miss, using a parsed SVG that is kept as well.
 * IconView is a thin widget over paintIcon() that looks its colour up in the theme at each paint.
 * The caches are plain statics without a lock, so these calls belong on one thread, the GUI
 * thread.
 */
#include "icons.h"

#include "accessibility.h"

#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>
#include <memory>
#include <unordered_map>

namespace vesko {

namespace {

// An icon without an entry here yields an empty name and so no drawing: a new enumerator needs a
// line in this table as well as its SVG resource.
QString resourcePath(Icon icon) {
    static const QHash<Icon, QString> files{
        {Icon::plus, QStringLiteral("plus")},
        {Icon::globe, QStringLiteral("globe")},
        {Icon::barChart, QStringLiteral("bar_chart")},
        {Icon::gear, QStringLiteral("gear")},
        {Icon::lockOpen, QStringLiteral("lock_open")},
        {Icon::lockClosed, QStringLiteral("lock_closed")},
        {Icon::lockFilled, QStringLiteral("lock_filled")},
        {Icon::chevronDown, QStringLiteral("chevron_down")},
        {Icon::chevronRight, QStringLiteral("chevron_right")},
        {Icon::chevronUpDown, QStringLiteral("chevron_up_down")},
        {Icon::ellipsis, QStringLiteral("ellipsis")},
        {Icon::trash, QStringLiteral("delete")},
        {Icon::noEntry, QStringLiteral("no_entry")},
        {Icon::check, QStringLiteral("check")},
        {Icon::warning, QStringLiteral("warning")},
        {Icon::clear, QStringLiteral("clear")},
        {Icon::exclamation, QStringLiteral("exclamation")},
        {Icon::envelope, QStringLiteral("envelope")},
        {Icon::eye, QStringLiteral("eye")},
        {Icon::eyeCrossed, QStringLiteral("eye_crossed")},
        {Icon::document, QStringLiteral("document")},
        {Icon::close, QStringLiteral("close")},
        {Icon::arrowDown, QStringLiteral("arrow_down")},
        {Icon::systemUpdate, QStringLiteral("system_update")},
    };
    return files.value(icon);
}

// Each SVG is parsed on first use and kept. The hash holds pointers, so the returned reference
// stays valid when a later insertion moves the entries.
QSvgRenderer& renderer(Icon icon) {
    static QHash<Icon, std::shared_ptr<QSvgRenderer>> renderers;
    auto& slot = renderers[icon];
    if (!slot) {
        slot = std::make_shared<QSvgRenderer>(QStringLiteral(":/vesko/svg/%1.svg").arg(resourcePath(icon)));
    }
    return *slot;
}

// Tinted renderings are cached: a page repaints the same few icons in the same colours all the time.
QImage tinted(Icon icon, int devicePixels, QRgb color) {
    struct Key {
        Icon icon;
        int pixels;
        QRgb color;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        size_t operator()(const Key& key) const {
            return qHashMulti(0, static_cast<int>(key.icon), key.pixels, key.color);
        }
    };
    // Images, not pixmaps: the cache outlives the application object at exit.
    static std::unordered_map<Key, QImage, KeyHash> cache;
    const Key key{icon, devicePixels, color};
    if (const auto found = cache.find(key); found != cache.end()) {
        return found->second;
    }
    QImage image(devicePixels, devicePixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The painter must be finished before the image is moved into the cache, hence its own
        // scope.
        QPainter painter(&image);
        renderer(icon).render(&painter, QRectF(0, 0, devicePixels, devicePixels));
        // SourceIn replaces the colour but keeps the coverage already drawn, so the colours inside
        // the SVG don't matter, only its shapes and their alpha.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(image.rect(), QColor::fromRgba(color));
    }
    // The whole cache is dropped rather than its oldest entries, so it holds at most 513 images.
    // Callers get a QImage by value, which survives the clearing.
    if (cache.size() > 512) {
        cache.clear();
    }
    return cache.emplace(key, std::move(image)).first->second;
}

} // namespace

// Counts from 0 up to systemUpdate, so the enum must keep consecutive default values with
// systemUpdate last; an icon declared after it would be left out.
const std::vector<Icon>& allIcons() {
    static const std::vector<Icon> icons = [] {
        std::vector<Icon> all;
        for (int i = 0; i <= static_cast<int>(Icon::systemUpdate); ++i) {
            all.push_back(static_cast<Icon>(i));
        }
        return all;
    }();
    return icons;
}

QString iconName(Icon icon) {
    return resourcePath(icon);
}

void paintIcon(QPainter& painter, Icon icon, const QRectF& rect, const QColor& color) {
    const qreal side = qMin(rect.width(), rect.height());
    if (side <= 0) {
        return;
    }
    // For a 20 by 16 rect at the origin the side is 16 and the square starts at x = 10 - 8 = 2.
    const QRectF square(rect.center().x() - side / 2, rect.center().y() - side / 2, side, side);
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // Rounded up to whole device pixels: a side of 15 at ratio 1.25 is 18.75, so a 19-pixel image
    // is drawn into the 15-wide square.
    const int pixels = qMax(1, qCeil(side * ratio));
    // The alpha goes into the painter's opacity so the cache keeps one entry per opaque colour.
    const qreal opacity = painter.opacity();
    // Multiplied, not replaced, so a caller's own fading still counts: 0.5 on the painter and a
    // half-transparent colour give about 0.25.
    painter.setOpacity(opacity * color.alphaF());
    QColor opaque = color;
    opaque.setAlpha(255);
    painter.drawImage(square, tinted(icon, pixels, opaque.rgba()), QRectF(0, 0, pixels, pixels));
    painter.setOpacity(opacity);
}

// Holds two renderings, for size 16 one of 16 and one of 32 pixels, the latter marked as ratio 2
// so that it still measures 16. Unlike in paintIcon(), the alpha stays in the cache key here.
QIcon tintedIcon(Icon icon, const QColor& color, int size) {
    QIcon result;
    for (const int scale : {1, 2}) {
        QPixmap pixmap = QPixmap::fromImage(tinted(icon, size * scale, color.rgba()));
        pixmap.setDevicePixelRatio(scale);
        result.addPixmap(pixmap);
    }
    return result;
}

IconView::IconView(Icon icon, int size, ColorRole color, QWidget* parent)
    : QWidget(parent)
    , m_icon(icon)
    , m_size(size)
    , m_color(color) {
    setKitAccessibleRole(this, QAccessible::Graphic);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void IconView::setIcon(Icon icon) {
    if (icon != m_icon) {
        m_icon = icon;
        update();
    }
}

void IconView::setColorRole(ColorRole color) {
    if (color != m_color) {
        m_color = color;
        update();
    }
}

void IconView::setIconSize(int size) {
    if (size != m_size) {
        m_size = size;
        // The size policy is fixed, so the layout takes the size from sizeHint() and must be told
        // that it changed.
        updateGeometry();
        update();
    }
}

QSize IconView::sizeHint() const {
    return {m_size, m_size};
}

void IconView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintIcon(painter, m_icon, QRectF(rect()), VeskoColors::of(this).role(m_color));
}

} // namespace vesko
