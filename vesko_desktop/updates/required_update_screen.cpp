/*
 * Blocks the window with a blurred, dimmed picture of the app and a card that offers the required
 * update. The constructor builds the widget tree once; refresh() then copies the update service's
 * current state into the labels, the spinner and the button actions, and can be run again at any
 * time. The picture takes a separate path: a show, a resize, a theme change or a new backdrop
 * widget marks m_regrab, grabBackdrop() fills m_backdrop through gaussianBlur(), and paintEvent()
 * stretches that small image over the window. Both paths cope with a service or backdrop widget
 * that is null or has been destroyed, since both are held by QPointer.
 */
#include "required_update_screen.h"

#include "vesko_desktop/ui/controls/controls.h"
#include "vesko_desktop/ui/controls/spinner.h"
#include "vesko_desktop/updates/desktop_updates.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <vector>

namespace vesko {

namespace {

constexpr int kIconSize = 76;
constexpr int kButtonHeight = 48;
constexpr qreal kCardRadius = 18;

// One pass of a separable Gaussian over premultiplied pixels, along rows or columns, edges clamped.
// The weights are fixed-point, summing to 1 << 16.
QImage blurPass(const QImage& source, const std::vector<quint32>& kernel, bool horizontal) {
    // The kernel must have an odd length, 2 * radius + 1, so that its centre sits at index radius:
    // 11 weights give radius 5.
    const int radius = static_cast<int>(kernel.size() / 2);
    const int width = source.width();
    const int height = source.height();
    // Counted in pixels, not bytes, because the data is read through a QRgb pointer. The source
    // must therefore be a 32-bit format.
    const auto stride = static_cast<qsizetype>(source.bytesPerLine() / 4);
    const auto* pixels = reinterpret_cast<const QRgb*>(source.constBits());
    QImage out(source.size(), QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < height; ++y) {
        auto* target = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < width; ++x) {
            // 32 bits are enough for these sums: the weights add up to 65536, so a channel reaches
            // at most 255 * 65536 = 16711680.
            quint32 a = 0;
            quint32 r = 0;
            quint32 g = 0;
            quint32 b = 0;
            for (int k = -radius; k <= radius; ++k) {
                // Samples past an edge repeat the edge pixel. With radius 2 at x = 0 the columns
                // read are 0, 0, 0, 1, 2, so the borders don't fade to transparent.
                const int sx = horizontal ? std::clamp(x + k, 0, width - 1) : x;
                const int sy = horizontal ? y : std::clamp(y + k, 0, height - 1);
                const QRgb pixel = pixels[sy * stride + sx];
                const quint32 weight = kernel[static_cast<std::size_t>(k + radius)];
                a += weight * qAlpha(pixel);
                r += weight * qRed(pixel);
                g += weight * qGreen(pixel);
                b += weight * qBlue(pixel);
            }
            // Adding half before the shift rounds to nearest instead of down. Colour and alpha
            // share weights and rounding, so no colour can end up above its alpha, as the
            // premultiplied format requires.
            constexpr quint32 half = 1U << 15;
            target[x] = qRgba(static_cast<int>((r + half) >> 16), static_cast<int>((g + half) >> 16),
                              static_cast<int>((b + half) >> 16), static_cast<int>((a + half) >> 16));
        }
    }
    return out;
}

// The 48-high full-width button of the card: a downward arrow and "Update", or a spinner and
// "Updating…" while disabled.
class UpdateButton : public Pressable {
public:
    explicit UpdateButton(QWidget* parent = nullptr)
        : Pressable(parent) {
        setFixedHeight(kButtonHeight);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // The fill and the ring depend on the hover, press and focus state, so each change of
        // state has to trigger a repaint.
        connect(this, &Pressable::stateChanged, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const VeskoColors& colors = VeskoColors::of(this);
        const PressableState pose = state();
        // This opacity affects what this painter draws, the fill and the ring. The icon, spinner
        // and label are child widgets and paint themselves.
        painter.setOpacity(pose.enabled ? 1.0 : 0.45);
        QColor fill = colors.inverse;
        if (pose.pressed || pose.hovered) {
            // Pressed wins over hovered: 16 percent of the contrasting colour is mixed in while
            // pressed, 8 percent for a mere hover.
            fill = blendOver(fill, withOpacity(colors.onInverse, pose.pressed ? 0.16 : 0.08));
        }
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(QRectF(rect()), 10, 10);
        if (pose.focused) {
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QPen(colors.accent, 2));
            // A 2-wide pen is centred on its path, so insetting by 1 keeps the whole ring inside
            // the widget; the radius drops from 10 to 9 to stay parallel to the button's edge.
            painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 9, 9);
        }
    }
};

// The card's surface: a deep soft shadow, the `surface` fill and a `hairline` border.
class Card : public QWidget {
public:
    explicit Card(QWidget* parent = nullptr)
        : QWidget(parent) {
        setContentsMargins(0, 0, 0, 0);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const VeskoColors& colors = VeskoColors::of(this);
        // The 24 on each side is the shadow's room and equals the spread of the widest ring, 12 *
        // 2. The column margins and the maximum width set in the screen's constructor include the
        // same 24, so change them together.
        const QRectF face = QRectF(rect()).adjusted(24, 24, -24, -24);
        // The shadow: rings fading outward and a little down.
        painter.setPen(Qt::NoPen);
        // The rings overlap, so their opacities build up towards the face. The outermost adds
        // about 0.005 (0.06 * 1/13) and the innermost about 0.055 (0.06 * 12/13), which gives the
        // soft falloff.
        for (int ring = 12; ring >= 1; --ring) {
            const qreal spread = ring * 2.0;
            painter.setBrush(withOpacity(colors.scrim, 0.06 * (1.0 - ring / 13.0)));
            painter.drawRoundedRect(face.adjusted(-spread, -spread + 6, spread, spread + 6),
                                    kCardRadius + spread, kCardRadius + spread);
        }
        painter.setBrush(colors.surface);
        painter.setPen(QPen(colors.hairline, 1));
        // The half-pixel inset centres the 1-wide border on a pixel row, so it stays sharp and
        // inside the face.
        painter.drawRoundedRect(face.adjusted(0.5, 0.5, -0.5, -0.5), kCardRadius, kCardRadius);
    }
};

// Renders the icon in physical pixels and labels the result with the ratio: at 1.5 the pixmap is
// 114 pixels wide but still covers 76 logical ones.
QPixmap storeIcon(qreal deviceRatio) {
    const QImage source(QStringLiteral(":/vesko/store_icon.png"));
    const int side = static_cast<int>(std::lround(kIconSize * deviceRatio));
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(0, 0, side, side), side * 0.22, side * 0.22);
    painter.setClipPath(clip);
    painter.drawImage(QRectF(0, 0, side, side), source);
    // The painter has to let go of the pixmap before it is changed and returned. The ratio is set
    // only now because the drawing above uses physical pixel coordinates.
    painter.end();
    pixmap.setDevicePixelRatio(deviceRatio);
    return pixmap;
}

// The rounded store icon, drawn at the screen's density.
class StoreIcon : public QWidget {
public:
    explicit StoreIcon(QWidget* parent = nullptr)
        : QWidget(parent) {
        setFixedSize(kIconSize, kIconSize);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // Rendered anew at each paint, so a move to a screen of another density needs no cache to
        // be invalidated.
        painter.drawPixmap(0, 0, storeIcon(devicePixelRatioF()));
    }
};

// Tells assistive technology that the widget's name changed. Call it after setAccessibleName(),
// and only for a real change, or the same text may be read out again.
void announce(QWidget* widget) {
    QAccessibleEvent event(widget, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
}

} // namespace

QImage gaussianBlur(const QImage& image, qreal sigma) {
    // With nothing to blur, the image comes back in its own size and format. Otherwise the result
    // is smaller than the input once sigma exceeds 1.5, so callers must scale it when drawing.
    if (image.isNull() || sigma <= 0) {
        return image;
    }
    // Blurring at a reduced size gives the same picture, since the blur removes the detail the
    // reduction loses, at a small part of the cost.
    const qreal reduction = std::max<qreal>(1, sigma / 1.5);
    // For an 800 by 600 image and sigma 7 the reduction is about 4.67 and the working size 171 by
    // 128. The lower bound of 1 keeps very thin images from shrinking to nothing.
    const QSize reduced(std::max(1, static_cast<int>(image.width() / reduction)),
                        std::max(1, static_cast<int>(image.height() / reduction)));
    // The conversion comes last because blurPass() reads its input as 32-bit premultiplied pixels,
    // whatever format the grab or the scaling produced.
    const QImage small = image.scaled(reduced, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                             .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const qreal scaledSigma = sigma / reduction;
    // Three sigmas hold nearly all of the curve's weight. The scaled sigma stays at about 1.5 or
    // below, so the radius is at most 5 and the kernel at most 11 long, however large the
    // requested sigma.
    const int radius = static_cast<int>(std::ceil(3 * scaledSigma));
    std::vector<double> weights(static_cast<std::size_t>(2 * radius + 1));
    double sum = 0;
    for (int k = -radius; k <= radius; ++k) {
        const double weight = std::exp(-(k * k) / (2 * scaledSigma * scaledSigma));
        weights[static_cast<std::size_t>(k + radius)] = weight;
        sum += weight;
    }
    // Fixed point, with the rounding remainder on the centre so that a flat image stays flat.
    std::vector<quint32> kernel(weights.size());
    quint32 total = 0;
    for (std::size_t i = 0; i < weights.size(); ++i) {
        kernel[i] = static_cast<quint32>(std::lround(weights[i] / sum * 65536.0));
        total += kernel[i];
    }
    // Also right when rounding went over: for a total of 65537 the unsigned difference wraps
    // round, and adding it lowers the centre by 1.
    kernel[static_cast<std::size_t>(radius)] += 65536U - total;
    // Two one-dimensional passes equal the full two-dimensional blur but read 22 samples per pixel
    // instead of 121 at radius 5.
    return blurPass(blurPass(small, kernel, true), kernel, false);
}

RequiredUpdateScreen::RequiredUpdateScreen(DesktopUpdates* updates, QWidget* parent)
    : QWidget(parent)
    , m_updates(updates)
    , m_refresh(new CoalescedRefresh(this, [this] { refresh(); }))
    , m_regrab(new CoalescedRefresh(this, [this] { grabBackdrop(); }))
    , m_title(new TextLabel(QStringLiteral("Update required"), TextStyle{.pixelSize = 32, .weight = 700}))
    , m_version(new TextLabel(QString(), TextStyle{.pixelSize = 15, .color = ColorRole::textSecondary}))
    , m_message(
          new TextLabel(QString(), TextStyle{.pixelSize = 13, .color = ColorRole::danger, .lineHeight = 1.4}))
    , m_button(new UpdateButton)
    , m_buttonIcon(new IconView(Icon::arrowDown, 16, ColorRole::onInverse))
    , m_buttonSpinner(new Spinner(7, ColorRole::onInverse))
    , m_buttonText(
          new TextLabel(QString(), TextStyle{.pixelSize = 15, .weight = 600, .color = ColorRole::onInverse}))
    , m_download(new VButton(QStringLiteral("Download latest version"), ButtonKind::plain)) {
    setObjectName(QStringLiteral("requiredUpdateScreen"));
    m_title->setObjectName(QStringLiteral("requiredUpdateTitle"));
    m_version->setObjectName(QStringLiteral("requiredUpdateVersion"));
    m_message->setObjectName(QStringLiteral("requiredUpdateMessage"));
    m_button->setObjectName(QStringLiteral("requiredUpdateButton"));
    m_download->setObjectName(QStringLiteral("requiredUpdateDownload"));
    for (TextLabel* label : {m_title, m_version, m_message}) {
        label->setAlignment(Qt::AlignHCenter);
    }
    setKitAccessibleRole(m_title, QAccessible::Heading);
    m_title->setAccessibleName(m_title->text());
    setKitAccessibleRole(m_message, QAccessible::StaticText);

    auto* buttonRow = new QHBoxLayout(m_button);
    buttonRow->setContentsMargins(16, 0, 16, 0);
    buttonRow->setSpacing(8);
    // The stretches at both ends keep the content centred. The icon and the spinner are both in
    // the row, but refresh() shows one at a time, and a hidden widget takes no room.
    buttonRow->addStretch();
    buttonRow->addWidget(m_buttonIcon, 0, Qt::AlignVCenter);
    buttonRow->addWidget(m_buttonSpinner, 0, Qt::AlignVCenter);
    buttonRow->addWidget(m_buttonText, 0, Qt::AlignVCenter);
    buttonRow->addStretch();

    auto* card = new Card;
    auto* column = new QVBoxLayout(card);
    // The card's face is inset by the shadow's room on each side.
    column->setContentsMargins(24 + 32, 24 + 36, 24 + 32, 24 + 28);
    column->setSpacing(0);
    column->addWidget(new StoreIcon, 0, Qt::AlignHCenter);
    column->addSpacing(20);
    column->addWidget(m_title);
    column->addSpacing(10);
    column->addWidget(m_version);
    column->addSpacing(10);
    column->addWidget(m_message);
    column->addSpacing(18);
    column->addWidget(m_button);
    column->addSpacing(8);
    column->addWidget(m_download, 0, Qt::AlignHCenter);
    // The maximum applies to the visible face: 455 plus 24 of shadow room on either side gives 503
    // for the widget.
    card->setMaximumWidth(cardMaxWidth + 48);

    // The card scrolls when the window is too short for it.
    auto* holder = new QWidget;
    auto* centring = new QVBoxLayout(holder);
    centring->setContentsMargins(16, 16, 16, 16);
    centring->addStretch();
    centring->addWidget(card, 0, Qt::AlignHCenter);
    centring->addStretch();
    auto* scroll = new QScrollArea;
    scroll->setWidget(holder);
    // The holder grows to fill the viewport, which gives the stretches above and below the card
    // space to centre it.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Tab goes to the card's buttons; the scroll area itself has no focus ring to show.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    // This must follow setWidget(), which turns the holder's background fill on. With either fill
    // left on, the blurred backdrop painted by this screen would be hidden.
    holder->setAutoFillBackground(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);

    if (m_updates) {
        m_refresh->watch(m_updates.data(), &DesktopUpdates::changed);
    }
    // A theme change recolours the app behind, so the stored picture of it has to be taken again;
    // a repaint alone would show the old colours.
    if (ThemeController* theme = ThemeController::current()) {
        m_regrab->watch(theme, &ThemeController::changed);
    }
    refresh();
}

// Takes no ownership. The widget must not contain this screen, since a grab includes child widgets
// and would capture the card and the previous backdrop too.
void RequiredUpdateScreen::setBackdrop(QWidget* behind) {
    m_behind = behind;
    m_regrab->markDirty();
}

void RequiredUpdateScreen::refresh() {
    const std::optional<DesktopUpdateOffer> offer = m_updates ? m_updates->offer() : std::nullopt;
    m_version->setText(QStringLiteral("Install Vesko %1 to continue using the app.")
                           .arg(offer ? offer->version : QString()));
    const std::optional<QString> message = m_updates ? m_updates->message() : std::nullopt;
    m_message->setVisible(message.has_value());
    // Every service notification leads here, so an unchanged message is neither set nor announced
    // again.
    if (message && m_message->text() != *message) {
        m_message->setText(*message);
        m_message->setAccessibleName(*message);
        announce(m_message);
    }
    const bool installing = m_updates && m_updates->installing();
    m_buttonIcon->setVisible(!installing);
    m_buttonSpinner->setVisible(installing);
    const QString label = installing ? QStringLiteral("Updating…") : QStringLiteral("Update");
    m_buttonText->setText(label);
    if (m_button->accessibleName() != label) {
        m_button->setAccessibleName(label);
        announce(m_button);
    }
    // While an installation runs the button has no action, so a second click cannot start another
    // one.
    if (installing || !m_updates) {
        m_button->setAction({});
    } else {
        // The action keeps its own QPointer and checks it at the click, because the service may be
        // gone by then.
        m_button->setAction([updates = m_updates] {
            if (updates) {
                updates->install();
            }
        });
    }
    // The link depends on a download address alone, so it stays visible during an installation,
    // though without an action.
    m_download->setVisible(m_updates && m_updates->manualDownloadUrl().has_value());
    if (installing || !m_updates) {
        m_download->setAction({});
    } else {
        m_download->setAction([updates = m_updates] {
            if (updates) {
                updates->openManualDownload();
            }
        });
    }
}

void RequiredUpdateScreen::grabBackdrop() {
    if (!m_behind || m_behind->size().isEmpty()) {
        // A null image makes paintEvent() fall back to the plain surface colour.
        m_backdrop = QImage();
    } else {
        const QImage grab = m_behind->grab().toImage();
        // The grab is in physical pixels, so sigma is scaled to match: at a ratio of 2 it is 14
        // pixels, which looks the same as 7 at a ratio of 1.
        m_backdrop = gaussianBlur(grab, blurSigma * grab.devicePixelRatio());
    }
    update();
}

void RequiredUpdateScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The app behind may have changed while the screen was hidden.
    m_regrab->markDirty();
}

void RequiredUpdateScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Until the new grab is ready, paintEvent() stretches the old one to the new size.
    m_regrab->markDirty();
}

void RequiredUpdateScreen::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The backdrop is several times smaller than the window, and smooth scaling keeps the enlarged
    // pixels from showing as blocks.
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const VeskoColors& colors = VeskoColors::of(this);
    if (!m_backdrop.isNull()) {
        painter.drawImage(QRectF(rect()), m_backdrop);
    } else {
        painter.fillRect(rect(), colors.surface);
    }
    // Near-black: about half opaque in the dark theme, a little less in the light one.
    const bool dark = colors.surface.lightnessF() < 0.5;
    // The dimming lies over the fallback fill as well as the picture. Setting the alpha replaces
    // whatever alpha the scrim colour carries.
    QColor dim = colors.scrim;
    dim.setAlphaF(dark ? 0.5 : 0.4);
    painter.fillRect(rect(), dim);
}

} // namespace vesko
