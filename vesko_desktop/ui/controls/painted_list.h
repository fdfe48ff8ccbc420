#pragma once

#include "vesko_desktop/ui/controls/keyed_list_model.h"

#include <QListView>
#include <functional>
#include <optional>

namespace vesko {

// A list that paints its rows itself and makes no widget per row: rows of one height from a keyed
// model, each with parts (its own face, a switch, a button) that the pointer hovers and presses and the
// keyboard cursor visits. Clicks take no focus, as the kit's buttons take none, and change no selection.
// The list takes focus by Tab only, and only while it has rows. With focus it has a cursor on one part
// of one row: Up, Down, Page Up, Page Down, Home and End move it between rows, Left and Right between
// the parts of its row, Tab and Backtab through the parts (see TabWalk); Space and Return press the part
// it is on. Without focus the list has no current row, so assistive technology, which reads the current
// item as focused, follows the focus out of the list. A new list keeps the cursor on its row's id.
//
// A subclass says where its rows and parts are (hitAt, rowArea), which parts the cursor stops at, what a
// press does, and paints the rows from hovered(), pressed() and showsCursorOn().
class PaintedList : public QListView {
    Q_OBJECT

public:
    // A row's parts are numbered from 0 in reading order; noPart is a row's space outside them.
    static constexpr int noPart = -1;

    struct Hit {
        int row = -1;
        int part = noPart;

        bool operator==(const Hit&) const = default;
    };

    // How far Tab goes inside the list before it leaves.
    enum class TabWalk {
        cursorRow, // the list is one Tab stop: through the parts of the cursor's row
        everyRow,  // every part of every row is a Tab stop; Tab comes in at the first, Backtab at the last
    };

    // The id of the row the keyboard cursor is on while the list has focus.
    std::optional<QString> cursorKey() const;
    int cursorPart() const { return m_part; }

protected:
    // `rowHeight` is the height every row is laid out with.
    PaintedList(TabWalk walk, std::function<int()> rowHeight, QWidget* parent);

    // Shows `model`'s rows, which the subclass owns; called once from the subclass's constructor.
    void setRows(KeyedRowModel* model);

    // Where a point of the viewport lies: no row, a row's space, or one of its parts.
    virtual Hit hitAt(const QPoint& point) const = 0;
    // What is repainted when a row's look changes, in viewport coordinates.
    virtual QRect rowArea(int row) const = 0;
    virtual int partCount() const = 0;
    // Whether the cursor stops at the part; a row's first part that does is where it lands otherwise.
    virtual bool takesCursor(int row, int part) const;
    // Whether the pointer shows that a click there does something.
    virtual bool isPressable(const Hit& hit) const = 0;
    // What a click on the part, or Space or Return on it, does; it may replace the list's rows.
    virtual void press(int row, int part) = 0;
    virtual bool isPressKey(int key) const;
    // How many rows Page Up and Page Down move.
    virtual int rowsPerPage() const = 0;
    // Brings the cursor's row into view.
    virtual void revealRow(int row) = 0;
    // Where the focus comes in when the cursor has no row to go back to; -1: the first row.
    virtual int homeRow() const { return -1; }
    // After rows were inserted or removed, or the list replaced: the focus policy, hover and press.
    virtual void listChanged();

    const Hit& hovered() const { return m_hovered; }
    const Hit& pressed() const { return m_pressed; }
    // Whether the focus ring is drawn on the part: the list has focus, the cursor is there and the
    // keyboard is in use.
    bool showsCursorOn(int row, int part) const;
    // Moves the cursor, clamped to the rows; a part the cursor does not stop at gives the row's first.
    void placeCursor(int row, int part);
    // The row under a pointer that stayed put while the rows moved under it.
    void hoverUnderPointer();

    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    bool viewportEvent(QEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    int rowCount() const;
    // The row's first or last part the cursor stops at, or the nearest one from `part` onwards in the
    // direction `step`; none when there is none.
    std::optional<int> cursorPartFrom(int row, int part, int step) const;
    void setHovered(Hit hit);
    void repaintRow(int row);

    TabWalk m_walk;
    KeyedRowModel* m_rows = nullptr;
    int m_part = 0;
    std::optional<QString> m_leftCursor; // where the cursor was when focus left
    Hit m_hovered;
    Hit m_pressed;
};

} // namespace vesko
