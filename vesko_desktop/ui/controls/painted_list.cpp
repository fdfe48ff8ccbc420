/*
 * Turns a QListView into a list of fixed-height rows whose parts a subclass paints, and handles
 * pointer, keys and focus itself. The cursor is the view's current index together with m_part;
 * keys, Tab and focus-in work out a target and hand it to placeCursor, which clamps, repaints and
 * reveals it. Pointer events pass through the subclass's hitAt into m_hovered and m_pressed and
 * leave the cursor alone. Losing focus stores the row's key and clears the current index, so that
 * focus-in can find the row again.
 */
#include "painted_list.h"

#include "keyboard_highlight.h"

#include <QAbstractItemDelegate>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <algorithm>

namespace vesko {

namespace {

// Gives every row the one height the list asks for; the list paints its rows itself.
class FixedRowHeight final : public QAbstractItemDelegate {
public:
    FixedRowHeight(QObject* parent, std::function<int()> height)
        : QAbstractItemDelegate(parent)
        , m_height(std::move(height)) {}

    void paint(QPainter*, const QStyleOptionViewItem&, const QModelIndex&) const override {}
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return {1, m_height()}; }

private:
    std::function<int()> m_height;
};

// The row the cursor moves to from `row` on a navigation key, `page` rows to a page of `count`; none for
// any other key. The list clamps it.
std::optional<int> rowForNavigationKey(int key, int row, int page, int count) {
    // The result may lie outside the rows: Page Up from row 2 with a page of 5 gives -3, which
    // placeCursor turns into 0. End on an empty list gives -1, but placeCursor returns early
    // there.
    switch (key) {
    case Qt::Key_Up:
        return row - 1;
    case Qt::Key_Down:
        return row + 1;
    case Qt::Key_PageUp:
        return row - page;
    case Qt::Key_PageDown:
        return row + page;
    case Qt::Key_Home:
        return 0;
    case Qt::Key_End:
        return count - 1;
    default:
        return std::nullopt;
    }
}

} // namespace

PaintedList::PaintedList(TabWalk walk, std::function<int()> rowHeight, QWidget* parent)
    : QListView(parent)
    , m_walk(walk) {
    setItemDelegate(new FixedRowHeight(this, std::move(rowHeight)));
    // Lets the view measure one row and use that size for the rest, which holds because the
    // delegate has a single height for them.
    setUniformItemSizes(true);
    setFrameShape(QFrame::NoFrame);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // With this on, the base focusNextPrevChild would turn Tab into a cursor move of its own
    // instead of leaving the list.
    setTabKeyNavigation(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Hover needs move events while no button is down.
    setMouseTracking(true);
    // What the list lies on shows through it.
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    setFocusPolicy(Qt::NoFocus);
    // showsCursorOn depends on this shared state, so a change of it needs a repaint though no row
    // changed.
    connect(KeyboardHighlight::instance(), &KeyboardHighlight::activeChanged, viewport(),
            qOverload<>(&QWidget::update));
}

void PaintedList::setRows(KeyedRowModel* model) {
    m_rows = model;
    // Set before the connections below. Slots run in the order they were connected, so on a reset
    // the view has already dropped its current index when the last slot looks the key up and makes
    // its row current again.
    setModel(model);
    connect(model, &QAbstractItemModel::rowsInserted, this, &PaintedList::listChanged);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &PaintedList::listChanged);
    connect(model, &QAbstractItemModel::modelReset, this, &PaintedList::listChanged);
    // Inserts and removes keep the current row; a new list keeps it by its id.
    auto cursor = std::make_shared<std::optional<QString>>();
    // The key must be read before the reset, while the current index still belongs to the old
    // rows. With no current row it is empty and nothing is restored.
    connect(model, &QAbstractItemModel::modelAboutToBeReset, this, [this, cursor] { *cursor = cursorKey(); });
    connect(model, &QAbstractItemModel::modelReset, this, [this, cursor] {
        if (*cursor) {
            if (const int row = m_rows->rowOf(**cursor); row >= 0) {
                selectionModel()->setCurrentIndex(m_rows->index(row), QItemSelectionModel::NoUpdate);
            }
        }
    });
    // Rows the model already holds were announced by no signal, so the focus policy is set for
    // them here.
    listChanged();
}

std::optional<QString> PaintedList::cursorKey() const {
    const QModelIndex current = currentIndex();
    if (!current.isValid() || !m_rows) {
        return std::nullopt;
    }
    return m_rows->keyAt(current.row());
}

int PaintedList::rowCount() const {
    return m_rows ? m_rows->rowCount() : 0;
}

bool PaintedList::takesCursor(int, int) const {
    return true;
}

bool PaintedList::isPressKey(int key) const {
    return key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter;
}

void PaintedList::listChanged() {
    setFocusPolicy(rowCount() > 0 ? Qt::TabFocus : Qt::NoFocus);
    // The stored row numbers may now mean other rows. Forgetting the press also means that a
    // button held during the change presses nothing on release.
    m_hovered = {};
    m_pressed = {};
}

bool PaintedList::showsCursorOn(int row, int part) const {
    return hasFocus() && KeyboardHighlight::instance()->active() && currentIndex().row() == row &&
           m_part == part;
}

std::optional<int> PaintedList::cursorPartFrom(int row, int part, int step) const {
    // With three parts of which 0 and 2 take the cursor, starting at 1 gives 2 for step 1 and 0
    // for step -1. A start of -1 or 3 ends the loop at once and gives none.
    for (; part >= 0 && part < partCount(); part += step) {
        if (takesCursor(row, part)) {
            return part;
        }
    }
    return std::nullopt;
}

void PaintedList::placeCursor(int row, int part) {
    if (rowCount() == 0) {
        return;
    }
    row = std::clamp(row, 0, rowCount() - 1);
    if (!takesCursor(row, part)) {
        // A row where no part takes the cursor still gets it, on part 0, so Up and Down can pass
        // through.
        part = cursorPartFrom(row, 0, 1).value_or(0);
    }
    const bool partChanged = part != m_part;
    m_part = part;
    // A new current row repaints itself and the one before (currentChanged).
    selectionModel()->setCurrentIndex(m_rows->index(row), QItemSelectionModel::NoUpdate);
    // A move within one row leaves the current index as it was, so currentChanged does not run and
    // the row is repainted here.
    if (partChanged) {
        repaintRow(row);
    }
    revealRow(row);
}

void PaintedList::setHovered(Hit hit) {
    // Moves inside one part cost no repaint.
    if (hit == m_hovered) {
        return;
    }
    repaintRow(m_hovered.row);
    repaintRow(hit.row);
    m_hovered = hit;
    viewport()->setCursor(isPressable(hit) ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void PaintedList::hoverUnderPointer() {
    // Rows that move under a still pointer bring no mouse event, so the position is read from the
    // global cursor.
    if (viewport()->underMouse()) {
        setHovered(hitAt(viewport()->mapFromGlobal(QCursor::pos())));
    }
}

void PaintedList::repaintRow(int row) {
    // Accepts -1 and rows that no longer exist, so callers pass stored hits without checking them.
    if (row >= 0 && row < rowCount()) {
        viewport()->update(rowArea(row));
    }
}

// The base handler is not called, as it would change the current index and the selection.
void PaintedList::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        repaintRow(m_pressed.row);
        m_pressed = hitAt(event->position().toPoint());
        repaintRow(m_pressed.row);
    }
    event->accept();
}

void PaintedList::mouseMoveEvent(QMouseEvent* event) {
    setHovered(hitAt(event->position().toPoint()));
    event->accept();
}

void PaintedList::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        return;
    }
    // Cleared before press runs, because press may replace the rows and must not find an old press
    // still stored.
    const Hit pressed = m_pressed;
    m_pressed = {};
    repaintRow(pressed.row);
    // The button must come up on the part it went down on: down on row 3 part 1 and up on row 3
    // part 0 does nothing.
    if (pressed.row >= 0 && pressed.part != noPart && hitAt(event->position().toPoint()) == pressed) {
        press(pressed.row, pressed.part);
    }
    event->accept();
}

void PaintedList::mouseDoubleClickEvent(QMouseEvent* event) {
    // The second click of a double click is one more click.
    mousePressEvent(event);
}

void PaintedList::keyPressEvent(QKeyEvent* event) {
    // Keys with Ctrl, Alt or Meta are left to the parent; Shift and the keypad flag make no
    // difference.
    if (event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier)) {
        event->ignore();
        return;
    }
    const QModelIndex current = currentIndex();
    // Without a current row, movement counts from row 0, so Down lands on row 1. The press keys
    // below do nothing in that case.
    const int row = current.isValid() ? current.row() : 0;
    const int key = event->key();
    // A page counts as at least one row, so the page keys still move when less than a row fits.
    if (const auto target = rowForNavigationKey(key, row, std::max(1, rowsPerPage()), rowCount())) {
        placeCursor(*target, m_part);
    } else if ((key == Qt::Key_Left || key == Qt::Key_Right) && partCount() > 1) {
        const int step = key == Qt::Key_Left ? -1 : 1;
        // At the row's first or last stop no further part is found and the cursor stays where it
        // is; it does not wrap.
        placeCursor(row, cursorPartFrom(row, m_part + step, step).value_or(m_part));
    } else if (isPressKey(key)) {
        if (current.isValid()) {
            press(row, m_part);
        }
    } else {
        event->ignore();
        return;
    }
    event->accept();
}

void PaintedList::focusInEvent(QFocusEvent* event) {
    const int count = rowCount();
    if (count == 0) {
        QListView::focusInEvent(event);
        return;
    }
    // Back on the row the cursor left, else at home, else on the first; Tab comes in at the first part
    // (and, when every row is a stop, on the first row), Backtab at the last.
    int row = currentIndex().isValid() ? currentIndex().row() : -1;
    // Looked up by id, since the row's number may have changed while the focus was elsewhere. An
    // id that is gone leaves the row negative, and homeRow decides.
    if (row < 0 && m_leftCursor) {
        row = m_rows->rowOf(*m_leftCursor);
    }
    if (row < 0) {
        row = homeRow();
    }
    const bool tab = event->reason() == Qt::TabFocusReason;
    const bool backtab = event->reason() == Qt::BacktabFocusReason;
    if (m_walk == TabWalk::everyRow && (tab || backtab)) {
        row = tab ? 0 : count - 1;
    }
    row = std::max(0, row);
    int part = m_part;
    // With three parts Tab tries 0, 1, 2 and Backtab 2, 1, 0. Focus given for another reason keeps
    // the part the cursor had.
    if (tab || backtab) {
        part = cursorPartFrom(row, tab ? 0 : partCount() - 1, tab ? 1 : -1).value_or(0);
    }
    // Current before the view's own handling, which would otherwise make the first row current.
    selectionModel()->setCurrentIndex(m_rows->index(row), QItemSelectionModel::NoUpdate);
    QListView::focusInEvent(event);
    placeCursor(row, part);
}

void PaintedList::focusOutEvent(QFocusEvent* event) {
    // Must come before the current index is cleared, because cursorKey reads it.
    m_leftCursor = cursorKey();
    selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    QListView::focusOutEvent(event);
}

bool PaintedList::focusNextPrevChild(bool next) {
    const QModelIndex current = currentIndex();
    if (hasFocus() && current.isValid()) {
        const int row = current.row();
        const int step = next ? 1 : -1;
        // Returning true keeps the focus in the list. With everyRow and two parts that both take
        // the cursor, Tab from row 0 part 1 finds no part 2 and goes to row 1 part 0; Backtab from
        // row 0 part 0 finds neither a part nor a row and leaves the list.
        if (const auto part = cursorPartFrom(row, m_part + step, step)) {
            placeCursor(row, *part);
            return true;
        }
        const int to = row + step;
        if (m_walk == TabWalk::everyRow && to >= 0 && to < rowCount()) {
            placeCursor(to, cursorPartFrom(to, next ? 0 : partCount() - 1, step).value_or(0));
            return true;
        }
    }
    return QListView::focusNextPrevChild(next);
}

bool PaintedList::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::Leave) {
        setHovered({});
    }
    return QListView::viewportEvent(event);
}

void PaintedList::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QListView::currentChanged(current, previous);
    for (const QModelIndex& index : {previous, current}) {
        // The previous index is invalid when the cursor first appears, and the current one when
        // focus leaves.
        if (index.isValid()) {
            repaintRow(index.row());
        }
    }
}

} // namespace vesko
