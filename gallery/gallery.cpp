/*
 * Keeps the list of named render functions and gives them the tools to make their images. Picture
 * files call add during start-up, and pictures() hands the finished list to whoever runs it. A
 * render function builds its widgets, has renderCell pose each one in a Frame and grab it, and
 * then lets a Sheet arrange the images. renderCell moves the real cursor and the application's
 * focus, which all cells share, so cells have to be rendered one after another.
 */
#include "gallery.h"

#include "vesko_desktop/theme.h"
#include "vesko_desktop/ui/controls/keyboard_highlight.h"

#include <QApplication>
#include <QCursor>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>
#include <memory>

namespace vesko::gallery {

namespace {

std::vector<Picture>& registry() {
    // A static inside the function is built on first use. Other files call add from their own
    // static initialisers, whose order across files is not fixed, so a plain global vector might
    // not exist yet.
    static std::vector<Picture> all;
    return all;
}

void settle() {
    // Handling one event can post another, as a layout change posts a paint, so a single pass may
    // not be enough. The fixed count ends even if something keeps posting events.
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
    }
}

qreal ratio() {
    return qApp->devicePixelRatio();
}

} // namespace

bool add(const QString& name, Render render) {
    // Names are not compared with those already present, so adding a name twice keeps both
    // entries. The constant true lets a call initialise a variable or be chained with &&.
    registry().push_back({name, std::move(render)});
    return true;
}

const std::vector<Picture>& pictures() {
    return registry();
}

QImage grabWindow(QWidget* window) {
    // A window that is already on screen is not shown again, so callers can grab it repeatedly
    // while they change it.
    if (!window->isVisible()) {
        window->show();
    }
    settle();
    return window->grab().toImage();
}

QImage composeOver(QWidget* base, const std::vector<QWidget*>& popups) {
    // The pop-ups are taken first and without running the event loop: a tooltip may hide itself on
    // the next event.
    std::vector<std::pair<QPoint, QImage>> layers;
    for (QWidget* popup : popups) {
        if (popup && popup->isVisible()) {
            // The offset is the pop-up's place relative to the base window: a menu at screen
            // position (320, 240) over a base at (300, 200) is drawn at (20, 40). Whatever reaches
            // past the base image is cut off.
            layers.emplace_back(popup->mapToGlobal(QPoint()) - base->mapToGlobal(QPoint()),
                                popup->grab().toImage());
        }
    }
    QImage image = base->grab().toImage();
    QPainter painter(&image);
    for (const auto& [at, layer] : layers) {
        painter.drawImage(at, layer);
    }
    return image;
}

Frame::Frame(QWidget* content, int margin) {
    setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(margin, margin, margin, margin);
    // The layout makes the frame the content's parent, so deleting the frame deletes the control.
    // The alignment keeps the control at its preferred width where the default would stretch it.
    layout->addWidget(content, 0, Qt::AlignLeft | Qt::AlignVCenter);
}

QImage renderCell(const Cell& cell) {
    // Far from every cell window, so no control starts out hovered.
    QCursor::setPos(-500, -500);
    KeyboardHighlight::instance()->setActive(false);
    QWidget* content = cell.make();
    auto frame = std::make_unique<Frame>(content, cell.margin);
    frame->show();
    frame->activateWindow();
    // Qt gives keyboard focus only within the active window, so the focused pose depends on this
    // wait. If it fails, the cell is still rendered.
    if (!QTest::qWaitForWindowActive(frame.get())) {
        qWarning("gallery: a window did not become active; focus may be missing");
    }
    settle();
    // Resolved only now because the target function needs the finished root widget to search in.
    QWidget* target = cell.target ? cell.target(content) : content;
    if (cell.pose != Pose::focused) {
        // A window gives its first control focus when it opens; a resting control has none.
        if (QWidget* focused = QApplication::focusWidget()) {
            focused->clearFocus();
        }
    }
    switch (cell.pose) {
    case Pose::normal:
        break;
    case Pose::hovered:
        QTest::mouseMove(target, target->rect().center());
        break;
    case Pose::pressed:
        QTest::mouseMove(target, target->rect().center());
        QTest::mousePress(target, Qt::LeftButton, {}, target->rect().center());
        break;
    case Pose::focused: {
        // Tab from the frame until the target has focus, as a keyboard user would.
        frame->setFocus();
        // Each Tab goes to whichever widget has focus at that moment, as the previous one moved
        // it. After 12 tries the loop gives up and the picture shows the target without focus.
        for (int i = 0; i < 12 && !target->hasFocus(); ++i) {
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : frame.get(),
                            Qt::Key_Tab);
        }
        break;
    }
    }
    // Grabbed while the mouse button is still down, since releasing it first would end the pressed
    // look.
    const QImage image = grabWindow(frame.get());
    if (cell.pose == Pose::pressed) {
        // Released off the control, so the held press ends without a tap.
        QTest::mouseMove(target, QPoint(-200, -200));
        QTest::mouseRelease(target, Qt::LeftButton, {}, QPoint(-200, -200));
    }
    QCursor::setPos(-500, -500);
    return image;
}

Sheet::Sheet(QString title)
    : m_title(std::move(title)) {}

void Sheet::setColumns(QStringList captions) {
    m_columns = std::move(captions);
}

void Sheet::addRow(QString caption, std::vector<QImage> cells) {
    m_rows.emplace_back(std::move(caption), std::move(cells));
}

// Works in two passes: it measures all cells to find column widths and row heights, then draws
// into an image of exactly that size.
QImage Sheet::render() const {
    const VeskoColors& colors = VeskoColors::of(nullptr);
    constexpr int pad = 24;
    constexpr int gap = 12;
    constexpr int titleHeight = 36;
    constexpr int captionHeight = 20;
    constexpr int rowCaptionWidth = 120;
    const qreal scale = ratio();

    QFont captionFont = QApplication::font();
    captionFont.setPixelSize(11);
    QFont titleFont = QApplication::font();
    titleFont.setPixelSize(15);
    titleFont.setWeight(QFont::DemiBold);

    // Column widths and row heights in device-independent pixels.
    std::vector<int> widths(static_cast<size_t>(m_columns.size()), 0);
    std::vector<int> heights;
    for (const auto& [caption, cells] : m_rows) {
        int height = 0;
        for (size_t i = 0; i < cells.size(); ++i) {
            // A row may hold more cells than there are captions, or there may be no captions at
            // all, so columns are added as they turn up.
            if (i >= widths.size()) {
                widths.push_back(0);
            }
            // Grabs are stored in physical pixels. At a device pixel ratio of 2, an image 300
            // pixels wide counts as 150 here.
            const QSizeF size = QSizeF(cells[i].size()) / cells[i].devicePixelRatio();
            widths[i] = qMax(widths[i], qCeil(size.width()));
            height = qMax(height, qCeil(size.height()));
        }
        heights.push_back(height);
    }
    const QFontMetrics captionMetrics(captionFont);
    for (int i = 0; i < m_columns.size() && i < static_cast<int>(widths.size()); ++i) {
        widths[static_cast<size_t>(i)] =
            qMax(widths[static_cast<size_t>(i)], captionMetrics.horizontalAdvance(m_columns[i]));
    }
    // Two columns of 100 and 50 give 48 + 120 + 112 + 62 = 342, before the title is considered.
    int width = pad * 2 + rowCaptionWidth;
    for (int each : widths) {
        width += each + gap;
    }
    int height = pad * 2 + titleHeight + captionHeight;
    for (int each : heights) {
        height += each + gap;
    }
    QFontMetrics metrics(titleFont);
    width = qMax(width, pad * 2 + metrics.horizontalAdvance(m_title));

    // The image is allocated in physical pixels, and the ratio set on it lets all drawing below
    // use the same device-independent units as the measurements.
    QImage image(QSize(width, height) * scale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(colors.surface);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(titleFont);
    painter.setPen(colors.text);
    painter.drawText(QRect(pad, pad, width - pad * 2, titleHeight), Qt::AlignLeft | Qt::AlignTop, m_title);

    painter.setFont(captionFont);
    painter.setPen(colors.textSecondary);
    int x = pad + rowCaptionWidth;
    const int captionTop = pad + titleHeight;
    for (int i = 0; i < m_columns.size(); ++i) {
        painter.drawText(QRect(x, captionTop, widths[static_cast<size_t>(i)], captionHeight),
                         Qt::AlignLeft | Qt::AlignVCenter, m_columns[i]);
        x += widths[static_cast<size_t>(i)] + gap;
    }
    int y = captionTop + captionHeight;
    for (size_t row = 0; row < m_rows.size(); ++row) {
        const auto& [caption, cells] = m_rows[row];
        painter.setPen(colors.textSecondary);
        painter.drawText(QRect(pad, y, rowCaptionWidth - 8, heights[row]), Qt::AlignLeft | Qt::AlignVCenter,
                         caption);
        x = pad + rowCaptionWidth;
        for (size_t i = 0; i < cells.size(); ++i) {
            const QSizeF size = QSizeF(cells[i].size()) / cells[i].devicePixelRatio();
            // Centres the cell vertically in its row: an image 20 high in a row of 50 starts 15
            // below the row's top.
            painter.drawImage(QRectF(QPointF(x, y + (heights[row] - size.height()) / 2), size), cells[i]);
            x += widths[i] + gap;
        }
        y += heights[row] + gap;
    }
    return image;
}

} // namespace vesko::gallery
