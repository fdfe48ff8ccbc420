/*
 * Shows a popup column of entries and reports the one chosen. The constructor makes a
 * PopupMenuItem for each entry and gives an action to enabled items only; openUnder works out a
 * position below an anchor and passes it to openAt, which keeps the menu on the screen and shows
 * it. Choosing an item takes the callback, closes the menu and then calls it, while closing in
 * another way drops the callback uncalled. The menu deletes itself once closed, so a plain pointer
 * to it must not be used after that.
 */
#include "popup_menu.h"

#include "keyboard_highlight.h"
#include "vesko_desktop/platform/compositing.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QVBoxLayout>
#include <cmath>

namespace vesko {

namespace {

constexpr int kPaddingLeft = 12;
constexpr int kPaddingRight = 16;
constexpr int kMinWidth = 160;
constexpr int kFramePadding = 4;
constexpr qreal kRadius = 8;

} // namespace

PopupMenuItem::PopupMenuItem(const PopupMenuEntry& entry, QWidget* parent)
    : Pressable(parent)
    , m_entry(entry) {
    // An item with the value "copy" is named "menuItem-copy"; headings and dividers share one
    // name.
    setObjectName(entry.kind == PopupMenuEntry::Kind::item ? QStringLiteral("menuItem-%1").arg(entry.value)
                                                           : QStringLiteral("menuHeading"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setFixedHeight(entry.height);
    setAccessibleName(entry.text);
}

QFont PopupMenuItem::textFont() const {
    QFont result = font();
    result.setPixelSize(m_entry.pixelSize > 0 ? m_entry.pixelSize : 13);
    return result;
}

QSize PopupMenuItem::sizeHint() const {
    const qreal text = QFontMetricsF(textFont()).horizontalAdvance(m_entry.text);
    // Measured in the font paintEvent draws with and rounded up, so that a fraction of a pixel
    // does not elide the text: an advance of 60.2 gives 61 + 12 + 16 = 89.
    return {static_cast<int>(std::ceil(text)) + kPaddingLeft + kPaddingRight, m_entry.height};
}

void PopupMenuItem::paintEvent(QPaintEvent*) {
    const VeskoColors& colors = VeskoColors::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    if (m_entry.kind == PopupMenuEntry::Kind::divider) {
        // Half a pixel thick and centred, so it starts a quarter above the middle: in a row 9 high
        // it runs from 4.25 to 4.75.
        painter.fillRect(QRectF(0, box.center().y() - 0.25, box.width(), 0.5), colors.hairline);
        return;
    }
    const PressableState face = state();
    if (face.enabled && (face.hovered || face.pressed || face.focused)) {
        painter.fillRect(box, colors.pressed);
    }
    QColor color = colors.role(m_entry.color);
    // Only items are greyed; a heading keeps its own colour whatever its enabled flag says.
    if (m_entry.kind == PopupMenuEntry::Kind::item && !m_entry.enabled) {
        color = colors.textTertiary;
    }
    painter.setPen(color);
    painter.setFont(textFont());
    const QRectF text = box.adjusted(kPaddingLeft, 0, -kPaddingRight, 0);
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     QFontMetricsF(textFont()).elidedText(m_entry.text, Qt::ElideRight, text.width()));
}

PopupMenu::PopupMenu(std::vector<PopupMenuEntry> entries, QWidget* owner)
    : QWidget(owner, Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint) {
    setObjectName(QStringLiteral("popupMenu"));
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = new QVBoxLayout(this);
    // The pixel at each side keeps a highlighted row's fill off the border.
    layout->setContentsMargins(1, kFramePadding, 1, kFramePadding);
    layout->setSpacing(0);
    for (const PopupMenuEntry& entry : entries) {
        auto* item = new PopupMenuItem(entry, this);
        if (entry.kind == PopupMenuEntry::Kind::item && entry.enabled) {
            // The value is copied into the action, because the entries are gone once the
            // constructor returns.
            item->setAction([this, value = entry.value] { choose(value); });
        }
        layout->addWidget(item);
        m_items.push_back(item);
    }
    setMinimumWidth(kMinWidth);
}

void PopupMenu::openAt(QPoint global) {
    // The size must be settled first, since the clamping and the mask below use it.
    adjustSize();
    // Kept on the screen the point is on; a point on no screen is left as it is.
    QPoint at = global;
    if (QScreen* screen = QGuiApplication::screenAt(global)) {
        const QRect area = screen->availableGeometry();
        // On a screen from 0 to 1920, a menu 200 wide asked for at 1800 opens at 1720. The qMax
        // keeps the bounds in order when the menu is wider than the screen, which puts it at the
        // left edge.
        at.setX(qBound(area.left(), at.x(), qMax(area.left(), area.right() + 1 - width())));
        at.setY(qBound(area.top(), at.y(), qMax(area.top(), area.bottom() + 1 - height())));
    }
    move(at);
    setMask(maskFor(size(), desktopComposites()));
    show();
    raise();
    activateWindow();
    setFocus(Qt::PopupFocusReason);
}

void PopupMenu::openUnder(QWidget* anchor, int gap) {
    adjustSize();
    QPoint at = anchor->mapToGlobal(QPoint(0, anchor->height() + gap));
    // Near the window's right edge the menu is aligned to the anchor's right edge instead.
    const QWidget* window = anchor->window();
    const int windowRight = window->mapToGlobal(QPoint(window->width(), 0)).x();
    // With the window's right edge at 1000, an anchor 80 wide at 900 and a menu 200 wide, 1100 is
    // too far, so the menu starts at 980 - 200 = 780.
    if (at.x() + width() > windowRight) {
        at.setX(anchor->mapToGlobal(QPoint(anchor->width(), 0)).x() - width());
    }
    openAt(at);
}

QRegion PopupMenu::maskFor(QSize size, bool composited) {
    // An empty region sets no mask, and the translucent background leaves the corners clear.
    // Without compositing the window itself is cut to the rounded shape.
    if (composited) {
        return {};
    }
    QPainterPath shape;
    shape.addRoundedRect(QRectF(QPoint(0, 0), size), kRadius, kRadius);
    return QRegion(shape.toFillPolygon().toPolygon());
}

PopupMenuItem* PopupMenu::item(const QString& value) const {
    for (PopupMenuItem* each : m_items) {
        // Headings and dividers never match, even with the same value. Of two items with one value
        // the first is returned.
        if (each->entry().kind == PopupMenuEntry::Kind::item && each->entry().value == value) {
            return each;
        }
    }
    return nullptr;
}

void PopupMenu::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Escape:
        close();
        return;
    case Qt::Key_Down:
    case Qt::Key_Tab:
        KeyboardHighlight::instance()->setActive(true);
        moveFocus(1);
        return;
    case Qt::Key_Up:
    case Qt::Key_Backtab:
        KeyboardHighlight::instance()->setActive(true);
        moveFocus(-1);
        return;
    default:
        event->accept();
    }
}

void PopupMenu::moveFocus(int direction) {
    std::vector<PopupMenuItem*> enabled;
    for (PopupMenuItem* each : m_items) {
        if (each->isEnabled()) {
            enabled.push_back(each);
        }
    }
    if (enabled.empty()) {
        return;
    }
    const auto count = static_cast<long>(enabled.size());
    // Used when no item has the focus yet: Down starts at the first and Up at the last. Otherwise
    // the step wraps, and adding count keeps it from going negative: with 3 items, Up from 0 gives
    // (0 - 1 + 3) % 3 = 2.
    long index = direction > 0 ? 0 : count - 1;
    for (long i = 0; i < count; ++i) {
        if (enabled[static_cast<size_t>(i)]->hasFocus()) {
            index = (i + direction + count) % count;
            break;
        }
    }
    enabled[static_cast<size_t>(index)]->setFocus(Qt::TabFocusReason);
}

void PopupMenu::paintEvent(QPaintEvent*) {
    const VeskoColors& colors = VeskoColors::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colors.border, 0.5));
    painter.setBrush(colors.surface);
    // Inset by half the pen's width, so the whole border stroke falls inside the widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25), kRadius, kRadius);
}

void PopupMenu::closeEvent(QCloseEvent* event) {
    m_onChosen = {};
    QWidget::closeEvent(event);
}

void PopupMenu::choose(const QString& value) {
    // Taken out before closing, because closeEvent empties m_onChosen. The exchange also means the
    // callback runs at most once.
    const auto onChosen = std::exchange(m_onChosen, {});
    // Deletion on close is deferred to the event loop, so the value, a reference into the item's
    // action, can still be read below.
    close();
    if (onChosen) {
        onChosen(value);
    }
}

} // namespace vesko
