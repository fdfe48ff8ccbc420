#pragma once

#include "vesko_core/profiles.h"

#include <QPointF>
#include <QRectF>
#include <Qt>
#include <optional>
#include <vector>

namespace vesko {

// The week grid of the schedule editor as plain logic: geometry, hit test, snapping and the drag state
// machine. The canvas widget only feeds it pointer positions and paints what it holds.

// The numbers below define how the pointer maps to time, not only the look.
namespace scheduleGrid {
inline constexpr qreal hourHeight = 48;
// Empty band above 00:00 and below 24:00.
inline constexpr qreal inset = 8;
inline constexpr qreal contentHeight = inset + 24 * hourHeight + inset;
inline constexpr int labelColumnWidth = 54;
inline constexpr int rightGap = 12;
inline constexpr int step = 15;
inline constexpr int shortest = 15;
} // namespace scheduleGrid

enum class DragMode { create, resizeStart, resizeEnd, move };

// The part of a block under the pointer.
enum class Zone { start, end, body };

struct ScheduleHit {
    ScheduleBlock block;
    Zone zone;

    bool operator==(const ScheduleHit&) const = default;
};

// Pixel positions of a grid `width` wide (seven equal day columns). y counts from the top of the
// scrolling content, so it includes the scroll offset.
class ScheduleGridGeometry {
public:
    explicit ScheduleGridGeometry(qreal width = 0)
        : m_width(width) {}

    qreal width() const { return m_width; }
    qreal dayWidth() const { return m_width / 7; }

    // The minute under y, clamped to the day and rounded to the whole minute.
    int minuteAt(qreal y) const;
    // The day column under x; left of the grid is Monday, right of it Sunday.
    int dayAt(qreal x) const;
    // Where a minute of the day sits.
    static qreal yOf(qreal minute) { return minute / 60 * scheduleGrid::hourHeight + scheduleGrid::inset; }

    QRectF blockRect(const ScheduleBlock& block) const;
    // The first block of the day under the point whose span holds it (both ends included), and where.
    std::optional<ScheduleHit> hit(const std::vector<ScheduleBlock>& blocks, QPointF position) const;

private:
    qreal m_width;
};

// A minute rounded to the nearest 15-minute step, halves away from zero.
int snapToStep(int minutes);

// The scroll offset that puts the hour line one hour before the earliest block (07:00 without blocks)
// 8 below the top of the view.
int initialScrollOffset(const std::vector<ScheduleBlock>& blocks);

// Monday to Friday, 09:00 to 17:00: the default when a schedule is first chosen.
const Schedule& workingHours();

// The keyboard's cursor on the grid: one quarter hour of one day.
struct GridCell {
    int day = 1;
    int start = 9 * 60;

    bool operator==(const GridCell&) const = default;
};

// The editor's state: the blocks being edited, selection, hover and the drag in progress. Every change
// of `blocks` is normalised, so once committed no day holds overlapping or touching blocks; a drag never
// changes `blocks` before it ends.
class ScheduleEditorState {
public:
    explicit ScheduleEditorState(const Schedule& initial = {});

    bool scheduled() const { return m_scheduled; }
    const std::vector<ScheduleBlock>& blocks() const { return m_blocks; }
    const std::optional<ScheduleBlock>& selected() const { return m_selected; }
    const std::optional<Zone>& hoverZone() const { return m_hoverZone; }
    bool showOthers() const { return m_showOthers; }
    const std::optional<ScheduleBlock>& dragOrigin() const { return m_dragOrigin; }
    const std::optional<ScheduleBlock>& dragPreview() const { return m_dragPreview; }
    bool dragging() const { return m_dragMode.has_value(); }

    // `hovered` while no drag runs and it is still one of `blocks`.
    std::optional<ScheduleBlock> shownHover() const;
    Qt::CursorShape cursor() const;
    bool canSave() const;
    // What saving returns: the normalised blocks, or none for "all the time". Only when canSave().
    std::optional<Schedule> choice() const;

    // Normalises and stores the list; the selection becomes the result's block that holds `select`'s
    // start on its day, or none.
    void setBlocks(std::vector<ScheduleBlock> list, std::optional<ScheduleBlock> select = std::nullopt);
    void remove(const ScheduleBlock& block);
    // Removes the selected block when there is one and the kind is "On a schedule".
    bool deleteSelected();
    void copyTo(const ScheduleBlock& block, const std::vector<int>& days);
    void preset(const std::vector<int>& days, int start, int end);
    void clear() { setBlocks({}); }
    // "All the time" keeps the blocks; coming back to an empty schedule fills in working hours.
    void setScheduled(bool scheduled);
    void setShowOthers(bool show) { m_showOthers = show; }
    void select(std::optional<ScheduleBlock> block) { m_selected = block; }

    // Keyboard input. The cursor selects the block it is in, the target of Delete. Marking runs from the
    // cell where it started to the cursor, on that cell's day, shown as the drag preview; ending it adds
    // the block, as a mouse drag on empty space does.
    const GridCell& cell() const { return m_cell; }
    bool marking() const { return m_markStart.has_value(); }
    // As the grid takes the keyboard: the cursor goes to the selected block, or selects the one it is in.
    void enterGrid();
    // By days and quarter hours, within the week; `extend` starts marking where the cursor was. While
    // marking the cursor stays on the marked day.
    void moveCursor(int days, int quarters, bool extend);
    // Starts marking at the cursor, or ends it and adds the marked block.
    void toggleMark();
    // Says whether a marking was dropped.
    bool cancelMark();

    // Pointer input. hover() says whether anything changed.
    bool hover(const ScheduleGridGeometry& grid, QPointF position);
    bool exit();
    void tap(const ScheduleGridGeometry& grid, QPointF position);
    void panStart(const ScheduleGridGeometry& grid, QPointF press);
    // Says whether the preview moved.
    bool panUpdate(const ScheduleGridGeometry& grid, QPointF position);
    void panEnd();
    void panCancel();

private:
    void clearDrag();
    ScheduleBlock markedBlock() const;
    void selectUnderCursor();

    bool m_scheduled = true;
    std::vector<ScheduleBlock> m_blocks;
    std::optional<ScheduleBlock> m_selected;
    std::optional<ScheduleBlock> m_hovered;
    std::optional<Zone> m_hoverZone;
    bool m_showOthers = false;
    std::optional<DragMode> m_dragMode;
    std::optional<ScheduleBlock> m_dragOrigin;
    std::optional<ScheduleBlock> m_dragPreview;
    int m_dragAnchor = 0;
    GridCell m_cell;
    std::optional<GridCell> m_markStart;
};

} // namespace vesko
