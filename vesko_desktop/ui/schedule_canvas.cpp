/*
 * Draws a week of schedule blocks as a seven-column grid and turns mouse, keyboard and menu input
 * into edits of a shared editor state. The canvas keeps no blocks of its own to edit: handlers
 * call the state, then sync() compares what it shows now with the remembered look and repaints the
 * difference. Edits that change the blocks go through blocksChanged(), which also tells the owner.
 * Painting lays cached pictures over each other: the background, block faces, then labels. The
 * accessible classes expose the same state as a list of blocks, and the small button removes the
 * hovered one.
 */
#include "schedule_canvas.h"

#include "vesko_desktop/format.h"
#include "vesko_desktop/theme.h"
#include "vesko_desktop/ui/controls/keyboard_highlight.h"
#include "vesko_desktop/ui/controls/popup_menu.h"
#include "vesko_desktop/ui/controls/tabular_text.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <algorithm>
#include <cmath>
#include <utility>

namespace vesko {

using namespace scheduleGrid;

// Works on a copy, so family and style come from the base font. The size is in pixels rather than
// points, so text keeps its proportion to the grid's fixed hour height.
QFont pixelFont(const QFont& base, int pixelSize, int weight) {
    QFont font = base;
    font.setPixelSize(pixelSize);
    font.setWeight(static_cast<QFont::Weight>(weight));
    return font;
}

RemoveButton::RemoveButton(QWidget* parent)
    : Pressable(parent) {
    setObjectName(QStringLiteral("removeBlock"));
    setAccessibleName(QStringLiteral("Remove"));
    setToolTipText(QStringLiteral("Remove"));
    // The canvas places the button by its top-left corner with offsets that count on this fixed
    // size, so a change here needs the position in sync() changed too.
    setFixedSize(16, 16);
}

void RemoveButton::paintEvent(QPaintEvent*) {
    const VeskoColors& colors = VeskoColors::of(this);
    const PressableState face = state();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    if (face.hovered) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(withOpacity(VeskoColors::brandOrange(), 0.25));
        painter.drawEllipse(box);
    }
    // A bold cross in the icon's 9 × 9 box: the filled clear sign reads as a dot at this size.
    painter.setPen(QPen(colors.accent, 1.5, Qt::SolidLine, Qt::RoundCap));
    // The centre of the 16 × 16 box is (8, 8), so with arms of 2.75 both strokes run between 5.25
    // and 10.75 on each axis.
    const QPointF centre = box.center();
    constexpr qreal arm = 2.75;
    painter.drawLine(centre + QPointF(-arm, -arm), centre + QPointF(arm, arm));
    painter.drawLine(centre + QPointF(arm, -arm), centre + QPointF(-arm, arm));
    focusRing(painter, this, box, face.focused, true);
}

namespace {

// A mouse press that moves further than this is a drag, not a click.
constexpr qreal kPanSlop = 2;

// One block of the grid as assistive technology sees it: a list item named by its day and range.
class BlockAccessible final : public QAccessibleInterface {
public:
    // Holds its own copy of the block, so it goes on describing that block after the state's list
    // has changed, until the grid drops the interface.
    BlockAccessible(ScheduleCanvas* canvas, ScheduleBlock block)
        : m_canvas(canvas)
        , m_block(block) {}

    // Assistive technology may hold on to this interface after the canvas is destroyed. The
    // guarded pointer then reads null, and the methods that need the canvas test it first.
    bool isValid() const override { return !m_canvas.isNull(); }
    // A block is painted, not a widget, so there is no object to return; the interface is found by
    // its registered id instead.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_canvas ? m_canvas->window()->windowHandle() : nullptr; }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override {
        return m_canvas ? QAccessible::queryAccessibleInterface(m_canvas) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text kind) const override {
        return kind == QAccessible::Name ? ScheduleCanvas::spokenBlock(m_block) : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        if (!m_canvas) {
            return {};
        }
        // Geometry is asked for at each call, so the rectangle follows resizing. It is in canvas
        // coordinates and has to be mapped, because accessibility rectangles are in screen
        // coordinates.
        const QRect box = m_canvas->geometry().blockRect(m_block).toAlignedRect();
        return QRect(m_canvas->mapToGlobal(box.topLeft()), box.size());
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override {
        QAccessible::State state;
        state.selectable = true;
        if (m_canvas) {
            // With nothing selected the optional is empty and equals no block. The canvas holds
            // the real keyboard focus, so the selected block is reported as focused while the
            // canvas has it.
            state.selected = m_canvas->editorState().selected() == m_block;
            state.focused = state.selected && m_canvas->hasFocus();
        }
        return state;
    }

    const ScheduleBlock& block() const { return m_block; }

private:
    QPointer<ScheduleCanvas> m_canvas;
    ScheduleBlock m_block;
};

// The grid: a list whose items are its blocks, after its own child widgets (the remove button); its
// description is the keyboard cursor's cell.
class GridAccessible final : public QAccessibleWidget {
public:
    explicit GridAccessible(ScheduleCanvas* canvas)
        : QAccessibleWidget(canvas, QAccessible::List) {}

    // Unregisters the blocks through their ids alone without touching the canvas, which may
    // already be partly destroyed at this point.
    ~GridAccessible() override { dropBlocks(); }

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Description) {
            return canvas()->spokenCursor();
        }
        return QAccessibleWidget::text(kind);
    }
    int childCount() const override {
        // The widget's own children come first and the blocks follow. With one child widget and
        // three blocks the count is 4, and the blocks have the indexes 1 to 3. child() and
        // indexOfChild() must keep the same order.
        return QAccessibleWidget::childCount() + static_cast<int>(blocks().size());
    }
    QAccessibleInterface* child(int index) const override {
        const int own = QAccessibleWidget::childCount();
        if (index < own) {
            return QAccessibleWidget::child(index);
        }
        const auto& items = blocks();
        // The index is shifted past the child widgets, so with one of them index 3 is the block at
        // 2. An index past the end gives null.
        const size_t at = static_cast<size_t>(index - own);
        return at < items.size() ? QAccessible::accessibleInterface(items[at]) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        const auto& items = blocks();
        for (size_t i = 0; i < items.size(); ++i) {
            if (QAccessible::accessibleInterface(items[i]) == child) {
                return QAccessibleWidget::childCount() + static_cast<int>(i);
            }
        }
        return QAccessibleWidget::indexOfChild(child);
    }

private:
    // The cast holds because the constructor accepts nothing but a ScheduleCanvas as the widget.
    ScheduleCanvas* canvas() const { return static_cast<ScheduleCanvas*>(widget()); }

    // One registered interface per block, made again when the blocks change.
    const std::vector<QAccessible::Id>& blocks() const {
        const std::vector<ScheduleBlock>& now = canvas()->editorState().blocks();
        if (now != m_shown) {
            dropBlocks();
            m_shown = now;
            for (const ScheduleBlock& block : now) {
                m_ids.push_back(
                    QAccessible::registerAccessibleInterface(new BlockAccessible(canvas(), block)));
            }
        }
        return m_ids;
    }
    void dropBlocks() const {
        for (const QAccessible::Id id : m_ids) {
            // Deleting by id also destroys the interface, which the accessibility registry owns
            // since its registration. A plain delete elsewhere would free it twice.
            QAccessible::deleteAccessibleInterface(id);
        }
        m_ids.clear();
        m_shown.clear();
    }

    // Mutable because the list is rebuilt on demand inside const queries. m_ids runs parallel to
    // m_shown, one id for each block at the same index.
    mutable std::vector<ScheduleBlock> m_shown;
    mutable std::vector<QAccessible::Id> m_ids;
};

// Qt asks its installed factories for an interface by object. Null for other classes lets it go on
// to the next factory.
QAccessibleInterface* gridFactory(const QString&, QObject* object) {
    if (auto* canvas = qobject_cast<ScheduleCanvas*>(object)) {
        return new GridAccessible(canvas);
    }
    return nullptr;
}

} // namespace

// Days count from 1 for Monday, as QLocale does, and the name is English whatever the system's
// language, to match the other texts.
QString ScheduleCanvas::spokenBlock(const ScheduleBlock& block) {
    return QStringLiteral("%1 %2").arg(QLocale(QLocale::English).dayName(block.day()), blockLabel(block));
}

// The most specific answer wins: a block being marked by keyboard, then the selected block, then
// the bare cell under the cursor with its start time.
QString ScheduleCanvas::spokenCursor() const {
    if (m_state->marking() && m_state->dragPreview()) {
        return QStringLiteral("New block %1").arg(spokenBlock(*m_state->dragPreview()));
    }
    if (const auto& selected = m_state->selected()) {
        return spokenBlock(*selected);
    }
    const GridCell& cell = m_state->cell();
    return QStringLiteral("%1 %2").arg(QLocale(QLocale::English).dayName(cell.day), minutesLabel(cell.start));
}

// The state must not be null: its look and cursor are read before the constructor ends, and the
// handlers use it from then on.
ScheduleCanvas::ScheduleCanvas(ScheduleEditorState* state, int today, int nowMinute,
                               std::vector<OtherSchedule> others, QWidget* parent)
    : QWidget(parent)
    , m_state(state)
    , m_today(today)
    , m_nowMinute(nowMinute)
    , m_others(std::move(others))
    , m_remove(new RemoveButton(this))
    , m_focus(new FocusAware(this)) {
    // A static local runs its initialiser once, so the factory is installed with the first canvas
    // and not again for later ones, which would stack up duplicates.
    static const bool described = [] {
        QAccessible::installFactory(&gridFactory);
        return true;
    }();
    Q_UNUSED(described)
    setObjectName(QStringLiteral("schedule-grid"));
    setAccessibleName(QStringLiteral("Schedule grid"));
    // By Tab only: a click gives the focus to the dialog, as it always has.
    setFocusPolicy(Qt::TabFocus);
    // Without tracking, Qt sends moves only while a button is held, and the hover highlight and
    // remove button would not follow the pointer.
    setMouseTracking(true);
    // Qt does not clear the widget before painting, so paintEvent must cover each exposed pixel.
    // The opaque background picture does that.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFixedHeight(static_cast<int>(contentHeight));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_remove->hide();
    m_labelFont = pixelFont(font(), 12, 600);
    // Records the starting look so that the first sync() has something true to compare with and
    // repaints just what changed since.
    m_look = currentLook();
    m_cursor = m_state->cursor();
    setCursor(m_cursor);
}

// A snapshot by value of what the picture depends on in the state. The origin counts only during a
// drag, as in paintEvent, which leaves that block out just then.
ScheduleCanvas::Look ScheduleCanvas::currentLook() const {
    return Look{
        .blocks = m_state->blocks(),
        .selected = m_state->selected(),
        .hover = m_state->shownHover(),
        .origin = m_state->dragging() ? m_state->dragOrigin() : std::nullopt,
        .preview = m_state->dragPreview(),
        .showOthers = m_state->showOthers(),
    };
}

// Call this after anything that may have changed the state. It is cheap when nothing did: equal
// looks give an empty region and no repaint.
void ScheduleCanvas::sync() {
    Look look = currentLook();
    const ScheduleGridGeometry grid = geometry();
    // A changed block list or overlay can affect places that the four single-block comparisons
    // below do not cover, so the whole canvas is repainted.
    if (look.blocks != m_look.blocks || look.showOthers != m_look.showOthers) {
        update();
    } else {
        // Only the blocks whose look changed are repainted, in their old and new places.
        QRegion dirty;
        const auto add = [&](const std::optional<ScheduleBlock>& before,
                             const std::optional<ScheduleBlock>& after) {
            if (before == after) {
                return;
            }
            for (const auto& block : {before, after}) {
                if (block) {
                    // The margin of 2 takes in borders and edges that snapping to device pixels
                    // may move slightly outside the exact rectangle.
                    dirty += grid.blockRect(*block).adjusted(-2, -2, 2, 2).toAlignedRect();
                }
            }
        };
        add(m_look.selected, look.selected);
        add(m_look.hover, look.hover);
        add(m_look.origin, look.origin);
        add(m_look.preview, look.preview);
        if (!dirty.isEmpty()) {
            update(dirty);
        }
    }

    // The remove button sits in the hovered block's top-right corner when the block is tall enough.
    const std::optional<ScheduleBlock> hover = look.hover;
    if (hover && grid.blockRect(*hover).height() >= 24) {
        const ScheduleBlock block = *hover;
        // The action captures a copy of the block, so it has to be replaced when the hover moves
        // to another block. While the same block stays hovered and the button is shown, the
        // present action still fits.
        if (look.hover != m_look.hover || m_remove->isHidden()) {
            m_remove->setAction([this, block] {
                m_state->remove(block);
                blocksChanged();
            });
        }
        // Day times column width is the column's right edge. With columns 100 wide, day 2 ends at
        // 200 and the button starts at 177. The top is 3 below the block's start, where a start of
        // 90 minutes lies 1.5 hour heights below the inset.
        const QPoint at(static_cast<int>(std::lround(block.day() * grid.dayWidth() - 3 - 20)),
                        static_cast<int>(std::lround(block.start() / 60.0 * hourHeight + inset + 3)));
        if (m_remove->pos() != at) {
            m_remove->move(at);
        }
        m_remove->show();
    } else if (!m_remove->isHidden()) {
        m_remove->hide();
        // Dropping the action lets go of the captured block, so a hidden button holds nothing it
        // could remove.
        m_remove->setAction({});
    }

    // Stored last, since the comparisons above need the previous look. After the move `look` must
    // not be read.
    m_look = std::move(look);
    const Qt::CursorShape cursor = m_state->cursor();
    if (cursor != m_cursor) {
        m_cursor = cursor;
        setCursor(cursor);
    }
}

// The canvas is brought up to date before the owner is told, so a callback that looks at it finds
// the new state.
void ScheduleCanvas::blocksChanged() {
    sync();
    if (m_onBlocksChanged) {
        m_onBlocksChanged();
    }
}

// GridPainter, and under the blocks the other profiles' hatched blocks while they are shown: one opaque
// picture, drawn again only when the colours, the size, today or the overlay change.
const QPixmap& ScheduleCanvas::background() {
    const VeskoColors& colors = VeskoColors::of(this);
    const qreal ratio = devicePixelRatioF();
    const BackgroundKey key{
        .pixels = (QSizeF(size()) * ratio).toSize(),
        .ratio = ratio,
        .surface = colors.surface.rgba(),
        .hairline = colors.hairline.rgba(),
        .tertiary = colors.textTertiary.rgba(),
        .secondary = colors.textSecondary.rgba(),
        .showOthers = m_state->showOthers(),
    };
    // The key holds the colours actually used, so a theme switch redraws the picture without any
    // separate notice. Anything new that the drawing depends on has to join the key, or a stale
    // picture would be kept.
    if (!m_background.isNull() && key == m_backgroundKey) {
        return m_background;
    }
    m_backgroundKey = key;
    QPixmap pixmap(key.pixels);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(colors.surface);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal w = width() / 7.0;
    const qreal bottom = inset + 24 * hourHeight;
    // Days count from 1 and columns from 0: today = 3 tints the column that starts at twice the
    // column width.
    painter.fillRect(QRectF((m_today - 1) * w, inset, w, bottom - inset),
                     withOpacity(VeskoColors::brandOrange(), 0.035));
    const QColor halfHour = withOpacity(colors.hairline, 0.45);
    // There are 25 hour lines for 24 hours, the last one closing the grid, and it has no half-hour
    // line after it.
    for (int i = 0; i <= 24; ++i) {
        painter.fillRect(QRectF(0, inset + hourHeight * i, width(), 0.5), colors.hairline);
        if (i < 24) {
            painter.fillRect(QRectF(0, inset + hourHeight * i + hourHeight / 2, width(), 0.5), halfHour);
        }
    }
    for (int i = 0; i <= 7; ++i) {
        // The eighth line would start at the width itself and fall outside the picture. Clamping
        // pulls it in by its own thickness of 0.5.
        const qreal x = std::clamp(i * w, qreal(0), width() - 0.5);
        painter.fillRect(QRectF(x, inset, 0.5, bottom - inset), colors.hairline);
    }

    if (key.showOthers) {
        const ScheduleGridGeometry grid = geometry();
        const QBrush& hatch = hatchBrush(withOpacity(colors.textTertiary, 0.28));
        const QPen outline(withOpacity(colors.textTertiary, 0.45), 0.8);
        const QFont nameFont = pixelFont(font(), 11);
        const QFontMetricsF metrics(nameFont);
        painter.setFont(nameFont);
        for (const OtherSchedule& other : m_others) {
            for (const ScheduleBlock& block : other.schedule.blocks()) {
                const QRectF box = grid.blockRect(block);
                QBrush brush = hatch;
                // A texture brush is anchored to the painter's origin. Moving it to the block's
                // corner makes the hatch start the same way in each block, and it is set on a copy
                // so that the cached brush stays untranslated.
                brush.setTransform(QTransform::fromTranslate(box.left(), box.top()));
                painter.setPen(Qt::NoPen);
                painter.setBrush(brush);
                painter.drawRoundedRect(box, 5, 5);
                painter.setPen(outline);
                painter.setBrush(Qt::NoBrush);
                // Half the 0.8 pen is taken off each side, so the stroke ends at the block's edge,
                // and the radius shrinks by the same 0.4.
                painter.drawRoundedRect(box.adjusted(0.4, 0.4, -0.4, -0.4), 4.6, 4.6);
                if (box.height() >= 22) {
                    const QRectF text = box.adjusted(7, 4, -7, 0);
                    painter.setPen(colors.textSecondary);
                    painter.drawText(text, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                                     metrics.elidedText(other.name, Qt::ElideRight, text.width()));
                }
            }
        }
    }
    // Painting has to end before the pixmap is stored, as a pixmap with an active painter cannot
    // simply be shared.
    painter.end();
    m_background = pixmap;
    return m_background;
}

// HatchPainter: diagonal lines 7 apart, as one repeating tile drawn again only when its colour changes.
const QBrush& ScheduleCanvas::hatchBrush(const QColor& color) {
    if (m_hatch.style() == Qt::TexturePattern && color == m_hatchColor) {
        return m_hatch;
    }
    m_hatchColor = color;
    // The tile must be a multiple of the line distance: 28 is four times 7, so a line leaving one
    // edge continues on the opposite edge of the next copy.
    constexpr int tile = 28;
    const qreal ratio = devicePixelRatioF();
    QPixmap pixmap((QSizeF(tile, tile) * ratio).toSize());
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, 1));
    // The lines x + y = 7k, drawn past the tile's edges so that the tile repeats without seams.
    for (int k = -1; k <= 2 * tile / 7 + 1; ++k) {
        const qreal c = 7.0 * k;
        painter.drawLine(QPointF(c + 7, -7), QPointF(c - tile - 7, tile + 7));
    }
    painter.end();
    m_hatch = QBrush(pixmap);
    return m_hatch;
}

// A block's face without its label: fill, border and grips. Faces are kept by size and state, so a drag
// draws pictures instead of rasterising shapes.
const QPixmap& ScheduleCanvas::blockFace(QSize pixels, bool selected, bool hovered) {
    const VeskoColors& colors = VeskoColors::of(this);
    const qreal ratio = devicePixelRatioF();
    // Labels share the accent and pixel ratio with the faces but do not check them, so both caches
    // are emptied together here. The size limit keeps a long resize or drag from collecting
    // pictures without end.
    if (m_faceAccent != colors.accent.rgba() || m_faceRatio != ratio || m_faces.size() > 512) {
        m_faces.clear();
        m_labels.clear();
        m_faceAccent = colors.accent.rgba();
        m_faceRatio = ratio;
    }
    // Sizes are in device pixels, so blocks of equal length share one picture wherever they lie.
    // The block's day and time must therefore not influence the face.
    const FaceKey key{pixels.width(), pixels.height(), selected, hovered};
    if (const auto found = m_faces.find(key); found != m_faces.end()) {
        return found->second;
    }
    QPixmap pixmap(pixels);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // Drawing is in logical units: at a ratio of 2, a face of 200 × 96 pixels is drawn as a box of
    // 100 × 48.
    const QRectF box(QPointF(0, 0), QSizeF(pixels) / ratio);
    const QColor brand = VeskoColors::brandOrange();
    painter.setPen(Qt::NoPen);
    painter.setBrush(withOpacity(brand, selected ? 0.22 : hovered ? 0.16 : 0.12));
    painter.drawRoundedRect(box, 6, 6);
    const qreal border = selected ? 1.4 : 0.8;
    painter.setPen(QPen(selected ? colors.accent : withOpacity(brand, 0.5), border));
    painter.setBrush(Qt::NoBrush);
    // The stroke is centred on its path, so the path moves in by half the border. A selected
    // block's 1.4 gives 0.7 and a radius of 5.3, keeping the outer corner at 6.
    const qreal half = border / 2;
    painter.drawRoundedRect(box.adjusted(half, half, -half, -half), 6 - half, 6 - half);
    // The grips, 16 wide and centred near the top and bottom edges, need a height of 30 or more.
    if ((selected || hovered) && box.height() >= 30) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(withOpacity(colors.accent, 0.6));
        const qreal x = box.center().x() - 8;
        painter.drawRoundedRect(QRectF(x, box.top() + 2.5, 16, 2), 1, 1);
        painter.drawRoundedRect(QRectF(x, box.bottom() - 2.5 - 2, 16, 2), 1, 1);
    }
    painter.end();
    return m_faces.emplace(key, std::move(pixmap)).first->second;
}

// BlockView: the face at the block's rectangle, snapped to device pixels, and the range label.
void ScheduleCanvas::paintBlock(QPainter& painter, const QRectF& box, const ScheduleBlock& block,
                                bool selected, bool hovered) {
    const qreal ratio = devicePixelRatioF();
    // Both edges are rounded on their own and the size is their difference. At a ratio of 1.5,
    // edges at 100.3 and 200.7 become pixels 150 and 301, a width of 151. Rounding the width
    // instead would let blocks that share an edge overlap or part by a pixel.
    const QPoint topLeft(qRound(box.left() * ratio), qRound(box.top() * ratio));
    const QPoint bottomRight(qRound(box.right() * ratio), qRound(box.bottom() * ratio));
    const QSize pixels(bottomRight.x() - topLeft.x(), bottomRight.y() - topLeft.y());
    if (pixels.isEmpty()) {
        return;
    }
    const QPointF at = QPointF(topLeft) / ratio;
    // The face has to be fetched before the label: this call empties the label cache when the
    // accent or ratio has changed.
    painter.drawPixmap(at, blockFace(pixels, selected, hovered));
    if (box.height() < 26) {
        return;
    }
    // The whole range when it fits 7 from the left and 18 from the right, else its start, else nothing:
    // never a label cut mid-glyph. The room is measured on the exact column width, so every day agrees.
    const qreal room = box.width() - 25;
    const QPixmap* label = &labelPicture(blockLabel(block));
    if (label->deviceIndependentSize().width() > room) {
        // Making the second label may empty or regrow the cache, so the first pointer is replaced
        // here and not used again.
        label = &labelPicture(minutesLabel(block.start()));
        if (label->deviceIndependentSize().width() > room) {
            return;
        }
    }
    painter.drawPixmap(QPointF(at.x() + 7, at.y() + 8), *label);
}

// A block label in the label font, `accent` and tabular figures, drawn once per text and kept.
const QPixmap& ScheduleCanvas::labelPicture(const QString& text) {
    // The text alone is the key. Colour and ratio are left to blockFace(), which paintBlock()
    // calls first.
    if (const auto found = m_labels.find(text); found != m_labels.end()) {
        return *found;
    }
    if (m_labels.size() > 512) {
        m_labels.clear();
    }
    const QFontMetricsF metrics(m_labelFont);
    // Rounded up to whole units so that the last glyph is not cut at the picture's edge.
    const QSizeF size(std::ceil(tabularWidth(metrics, text)), std::ceil(metrics.height()));
    const qreal ratio = devicePixelRatioF();
    QPixmap pixmap((size * ratio).toSize());
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setFont(m_labelFont);
    painter.setPen(VeskoColors::of(this).accent);
    drawTabular(painter, QRectF(QPointF(0, 0), size), Qt::AlignLeft | Qt::AlignTop, text);
    painter.end();
    return *m_labels.insert(text, pixmap);
}

void ScheduleCanvas::paintEvent(QPaintEvent* event) {
    const VeskoColors& colors = VeskoColors::of(this);
    const ScheduleGridGeometry grid = geometry();
    const QRectF dirty(event->rect());
    QPainter painter(this);
    const QPixmap& ground = background();
    const qreal ratio = ground.devicePixelRatio();
    // Copies just the exposed parts. The source rectangle is in the pixmap's own pixels: at a
    // ratio of 2, a part at (10, 20) sized 30 × 40 reads from (20, 40) sized 60 × 80.
    for (const QRect& part : event->region()) {
        painter.drawPixmap(QRectF(part), ground,
                           QRectF(QPointF(part.topLeft()) * ratio, QSizeF(part.size()) * ratio));
    }
    painter.setFont(m_labelFont);

    const auto& dragOrigin = m_state->dragOrigin();
    // Null unless a drag is on. The dragged block is then skipped in the loop, since its preview
    // stands in for it and both would show otherwise.
    const ScheduleBlock* origin = m_state->dragging() && dragOrigin ? &*dragOrigin : nullptr;
    const std::optional<ScheduleBlock> hover = m_state->shownHover();
    for (const ScheduleBlock& block : m_state->blocks()) {
        if (origin && block == *origin) {
            continue;
        }
        const QRectF box = grid.blockRect(block);
        if (box.intersects(dirty)) {
            paintBlock(painter, box, block, block == m_state->selected(), block == hover);
        }
    }
    // Drawn after the blocks so that it lies on top of those it passes over, in the selected and
    // hovered look that includes the grips.
    if (const auto& preview = m_state->dragPreview()) {
        paintBlock(painter, grid.blockRect(*preview), *preview, true, true);
    }

    if (m_focus->focused()) {
        focusRing(painter, this, cursorRect(), true, false, 4);
    }
    // The now marker: a dot on today's left boundary and a line across the column.
    const qreal w = grid.dayWidth();
    // With columns 100 wide and today = 3, the marker runs from 197 to 300: the dot covers 197 to
    // 203, centred on the boundary at 200, and the line takes the rest.
    const QRectF marker((m_today - 1) * w - 3, m_nowMinute / 60.0 * hourHeight + inset - 3, w + 3, 6);
    if (marker.intersects(dirty)) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(colors.danger);
        painter.drawEllipse(QRectF(marker.topLeft(), QSizeF(6, 6)));
        painter.fillRect(QRectF(marker.left() + 6, marker.center().y() - 0.6, marker.width() - 6, 1.2),
                         colors.danger);
    }
}

// The cursor's cell is treated as a block one step long, so the ring lines up with real blocks; it
// is drawn 1 outside the cell.
QRectF ScheduleCanvas::cursorRect() const {
    const GridCell& cell = m_state->cell();
    return geometry()
        .blockRect(ScheduleBlock(cell.day, cell.start, cell.start + step))
        .adjusted(-1, -1, 1, 1);
}

void ScheduleCanvas::keyPressEvent(QKeyEvent* event) {
    const QRectF before = cursorRect();
    // A copy, because the keys below may edit the list in place. Comparing afterwards tells a real
    // edit from a mere cursor move, and the owner is told only of the former.
    const std::vector<ScheduleBlock> blocksBefore = m_state->blocks();
    const bool extend = event->modifiers() & Qt::ShiftModifier;
    switch (event->key()) {
    case Qt::Key_Up:
        m_state->moveCursor(0, -1, extend);
        break;
    case Qt::Key_Down:
        m_state->moveCursor(0, 1, extend);
        break;
    case Qt::Key_Left:
        m_state->moveCursor(-1, 0, extend);
        break;
    case Qt::Key_Right:
        m_state->moveCursor(1, 0, extend);
        break;
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // A held key repeats, which would start and end blocks in turn. The repeats are still
        // accepted below, so they do not reach the dialog.
        if (!event->isAutoRepeat()) {
            m_state->toggleMark();
        }
        break;
    case Qt::Key_Escape:
        // Without a marking to drop, Escape goes on to the dialog, which it cancels.
        if (!m_state->cancelMark()) {
            QWidget::keyPressEvent(event);
            return;
        }
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    cursorMoved(before, m_state->blocks() != blocksBefore);
}

void ScheduleCanvas::cursorMoved(const QRectF& before, bool changed) {
    if (changed) {
        blocksChanged();
    } else {
        sync();
    }
    // sync() repaints blocks whose look changed and knows nothing of the focus ring, so the ring's
    // old and new places are repainted here.
    update(before.adjusted(-2, -2, 2, 2).toAlignedRect());
    const QRectF now = cursorRect();
    update(now.adjusted(-2, -2, 2, 2).toAlignedRect());
    for (QWidget* above = parentWidget(); above; above = above->parentWidget()) {
        if (auto* area = qobject_cast<QScrollArea*>(above)) {
            // Scrolls the nearest scroll area above, with an hour's height as margin so that the
            // cells around the cursor show too. Outer scroll areas are left alone.
            const QPoint centre = mapTo(area->widget(), now.center().toPoint());
            area->ensureVisible(centre.x(), centre.y(), 0, static_cast<int>(hourHeight));
            break;
        }
    }
    // The grid's description is spokenCursor(), so this makes a screen reader fetch and speak the
    // new position. It must come after the state has changed.
    QAccessibleEvent spoken(this, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&spoken);
}

void ScheduleCanvas::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    // Taken before the state enters the grid, so that if this moves the cursor its old place is
    // repainted as well.
    const QRectF before = cursorRect();
    m_state->enterGrid();
    cursorMoved(before, false);
}

void ScheduleCanvas::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Column widths depend on the canvas width, so the remove button must be moved to its block's
    // new corner.
    sync();
    if (m_onResized) {
        m_onResized();
    }
}

void ScheduleCanvas::mousePressEvent(QMouseEvent* event) {
    event->accept();
    if (event->button() == Qt::LeftButton) {
        // A set press point means the left button is down. Whether it becomes a tap or a drag is
        // decided by later moves or the release.
        m_press = event->position();
        m_panning = false;
    }
}

void ScheduleCanvas::mouseMoveEvent(QMouseEvent* event) {
    event->accept();
    const ScheduleGridGeometry grid = geometry();
    if (!m_press) {
        if (m_state->hover(grid, event->position())) {
            sync();
        }
        return;
    }
    if (!m_panning) {
        const QPointF moved = event->position() - *m_press;
        // Distance is measured from the press: moving by (1, 1) is about 1.4 and still a click,
        // while (2, 1) is about 2.2 and starts a drag. Once started, it stays a drag even when the
        // pointer comes back.
        if (std::hypot(moved.x(), moved.y()) <= kPanSlop) {
            return;
        }
        // Set before the schedule check, so that a drag with nothing scheduled does not end as a
        // tap on release.
        m_panning = true;
        if (!m_state->scheduled()) {
            return;
        }
        if (m_onFocus) {
            m_onFocus();
        }
        // Starts from where the button went down, not from the present position, so the slop does
        // not shift what was grabbed.
        m_state->panStart(grid, *m_press);
    }
    m_state->panUpdate(grid, event->position());
    sync();
}

void ScheduleCanvas::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    if (event->button() == Qt::LeftButton && m_press) {
        const bool panned = m_panning;
        // The gesture is cleared before any callback runs, so whatever the callbacks set off finds
        // no press pending.
        m_press.reset();
        m_panning = false;
        if (panned) {
            // The drag may never have begun, or may have ended on its own; then there is nothing
            // to commit and the owner is not told.
            if (m_state->dragging()) {
                m_state->panEnd();
                blocksChanged();
            }
            return;
        }
        if (m_onFocus) {
            m_onFocus();
        }
        m_state->tap(geometry(), event->position());
        sync();
        return;
    }
    // Ignored while the left button is down, so a menu cannot open in the middle of a drag.
    if (event->button() == Qt::RightButton && !m_press) {
        showMenu(event->position(), event->globalPosition().toPoint());
    }
}

void ScheduleCanvas::showMenu(QPointF position, QPoint global) {
    const auto found = geometry().hit(m_state->blocks(), position);
    if (!found || !m_state->scheduled()) {
        return;
    }
    const ScheduleBlock block = found->block;
    // Selecting first shows which block the menu acts on.
    m_state->select(block);
    sync();
    auto* menu = new PopupMenu(
        {
            PopupMenuEntry::item(QStringLiteral("weekdays"), QStringLiteral("Copy to weekdays")),
            PopupMenuEntry::item(QStringLiteral("every day"), QStringLiteral("Copy to every day")),
            PopupMenuEntry::divider(8),
            PopupMenuEntry::item(QStringLiteral("delete"), QStringLiteral("Delete"), true, ColorRole::danger),
        },
        this);
    menu->setObjectName(QStringLiteral("scheduleMenu"));
    // The choice comes after this function has returned, so the block is captured by value and the
    // canvas through a guarded pointer.
    menu->setOnChosen([self = QPointer<ScheduleCanvas>(this), block](const QString& value) {
        if (!self) {
            return;
        }
        if (value == QLatin1String("weekdays")) {
            // Days 1 to 5 are Monday to Friday, in the numbering used for the spoken day names.
            self->m_state->copyTo(block, {1, 2, 3, 4, 5});
        } else if (value == QLatin1String("every day")) {
            self->m_state->copyTo(block, {1, 2, 3, 4, 5, 6, 7});
        } else if (value == QLatin1String("delete")) {
            self->m_state->remove(block);
        } else {
            return;
        }
        self->blocksChanged();
    });
    menu->openAt(global);
}

void ScheduleCanvas::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    // Entering the remove button is not leaving the block it sits on.
    if (m_remove->isVisible() && m_remove->underMouse()) {
        return;
    }
    if (m_state->exit()) {
        sync();
    }
}

void ScheduleCanvas::hideEvent(QHideEvent* event) {
    // A hidden widget may not get the button's release, so an unfinished drag is dropped here
    // instead of resuming when the canvas is shown again.
    QWidget::hideEvent(event);
    cancelPan();
}

bool ScheduleCanvas::event(QEvent* event) {
    if (event->type() == QEvent::WindowDeactivate || event->type() == QEvent::EnabledChange) {
        cancelPan();
    }
    // Return starts and ends a block here rather than saving the dialog.
    if (event->type() == QEvent::ShortcutOverride) {
        // Accepting the override makes Qt deliver the key as an ordinary press to keyPressEvent.
        // The keypad's Enter carries a modifier of its own, which is masked out; with Ctrl, Shift
        // or Alt held, the key keeps its usual shortcut meaning.
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            (key->modifiers() & ~Qt::KeypadModifier) == 0) {
            event->accept();
            return true;
        }
    }
    return QWidget::event(event);
}

void ScheduleCanvas::cancelPan() {
    // With the press forgotten, later moves count as hovering and the coming release does nothing,
    // so a cancelled drag cannot turn into a tap.
    m_press.reset();
    m_panning = false;
    // A block being marked by keyboard is no pan: it waits for its keys, in whichever window is active.
    if (m_state->dragging() && !m_state->marking()) {
        m_state->panCancel();
        sync();
    }
}

} // namespace vesko
