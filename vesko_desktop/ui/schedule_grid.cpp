/*
 * Converts between pixels and days or minutes on the week grid, and holds the editing state that
 * pointer and keyboard work on. Days run from 1 to 7 and minutes count from midnight. A pointer
 * drag runs through panStart(), panUpdate() and then panEnd() or panCancel(); a keyboard marking
 * fills the same preview and also commits through panEnd(). The blocks stay untouched until then,
 * and later changes to them go through setBlocks(), which rebuilds them through Schedule and
 * settles the selection.
 */
#include "schedule_grid.h"

#include <algorithm>
#include <cmath>

namespace vesko {

using namespace scheduleGrid;

// Positions above the first hour line give 0 and those below the last give minutesPerDay, so a
// drag may leave the grid. Two and a half hour heights below the inset give 150.
int ScheduleGridGeometry::minuteAt(qreal y) const {
    const qreal minute = std::clamp((y - inset) / hourHeight * 60, qreal(0), qreal(minutesPerDay));
    return static_cast<int>(std::lround(minute));
}

// Clamps to the outer days where hit() would report nothing, so a sideways drag keeps a valid day.
// With columns 100 wide, x = 250 is day 3, x = -5 day 1 and x = 700 day 7. A grid without width
// gives day 1.
int ScheduleGridGeometry::dayAt(qreal x) const {
    const qreal column = dayWidth() > 0 ? std::floor(x / dayWidth()) : 0;
    if (column < 0) {
        return 1;
    }
    if (column >= 7) {
        return 7;
    }
    return static_cast<int>(column) + 1;
}

// Leaves 3 free on each side of the column, so that blocks of neighbouring days stand 6 apart.
QRectF ScheduleGridGeometry::blockRect(const ScheduleBlock& block) const {
    const qreal w = dayWidth();
    const qreal top = yOf(block.start());
    return {(block.day() - 1) * w + 3, top, w - 6, yOf(block.end()) - top};
}

// Finds the block and the part of it under a position. The full column width counts, including the
// gap beside the drawn block, and positions outside the seven columns hit nothing.
std::optional<ScheduleHit> ScheduleGridGeometry::hit(const std::vector<ScheduleBlock>& blocks,
                                                     QPointF position) const {
    if (dayWidth() <= 0) {
        return std::nullopt;
    }
    const qreal column = std::floor(position.x() / dayWidth());
    if (column < 0 || column >= 7) {
        return std::nullopt;
    }
    const int day = static_cast<int>(column) + 1;
    const qreal y = position.y() - inset;
    for (const ScheduleBlock& block : blocks) {
        if (block.day() != day) {
            continue;
        }
        const qreal top = block.start() / 60.0 * hourHeight;
        const qreal bottom = block.end() / 60.0 * hourHeight;
        if (y < top || y > bottom) {
            continue;
        }
        // The resize edges are 6 high at most and a quarter of the block at least for small ones:
        // a block 16 high has edges of 4 and keeps 8 in the middle for moving.
        const qreal edge = std::min((bottom - top) / 4, qreal(6));
        Zone zone = Zone::body;
        if (y - top <= edge) {
            zone = Zone::start;
        } else if (bottom - y <= edge) {
            zone = Zone::end;
        }
        return ScheduleHit{block, zone};
    }
    return std::nullopt;
}

// Rounds to the nearest step, not down: with quarter hours 67 becomes 60 and 68 becomes 75.
int snapToStep(int minutes) {
    return static_cast<int>(std::lround(minutes / double(step))) * step;
}

// Shows the week from one hour before the earliest start on any day. A first block at 9:00 scrolls
// by 8 hours; one at 0:30 would give a negative offset and stays at 0. An empty week is treated as
// if it began at 7:00.
int initialScrollOffset(const std::vector<ScheduleBlock>& blocks) {
    int earliest = 420;
    if (!blocks.empty()) {
        earliest = std::min_element(blocks.begin(), blocks.end(), [](const auto& a, const auto& b) {
                       return a.start() < b.start();
                   })->start();
    }
    return static_cast<int>(std::lround(std::max(0.0, (earliest / 60.0 - 1) * hourHeight)));
}

const Schedule& workingHours() {
    static const Schedule schedule = Schedule::weekly({1, 2, 3, 4, 5}, 540, 1020);
    return schedule;
}

ScheduleEditorState::ScheduleEditorState(const Schedule& initial)
    : m_blocks(initial.blocks()) {}

// Nothing counts as hovered during a drag. The hovered block is a remembered value that may have
// been deleted or changed since the pointer last moved, so it must still be in the list.
std::optional<ScheduleBlock> ScheduleEditorState::shownHover() const {
    if (m_dragMode || !m_hovered ||
        std::find(m_blocks.begin(), m_blocks.end(), *m_hovered) == m_blocks.end()) {
        return std::nullopt;
    }
    return m_hovered;
}

// A running drag outranks the zone under the pointer, so the shape does not flicker while the
// pointer crosses other blocks.
Qt::CursorShape ScheduleEditorState::cursor() const {
    if (!m_scheduled) {
        return Qt::ArrowCursor;
    }
    if (m_dragMode) {
        switch (*m_dragMode) {
        case DragMode::resizeStart:
        case DragMode::resizeEnd:
            return Qt::SizeVerCursor;
        case DragMode::move:
            return Qt::ClosedHandCursor;
        case DragMode::create:
            return Qt::CrossCursor;
        }
    }
    if (m_hoverZone == Zone::start || m_hoverZone == Zone::end) {
        return Qt::SizeVerCursor;
    }
    if (m_hoverZone == Zone::body) {
        return Qt::OpenHandCursor;
    }
    return Qt::CrossCursor;
}

bool ScheduleEditorState::canSave() const {
    return !m_scheduled || !m_blocks.empty();
}

std::optional<Schedule> ScheduleEditorState::choice() const {
    if (!m_scheduled) {
        return std::nullopt;
    }
    return Schedule(m_blocks);
}

// Replaces the blocks and selects the one that covers the start of `select`. It searches by
// position because the wanted block may come back as part of a longer one: 10:00–11:00 is found in
// 9:00–12:00 on the same day. Without `select` the selection is dropped.
void ScheduleEditorState::setBlocks(std::vector<ScheduleBlock> list, std::optional<ScheduleBlock> select) {
    m_blocks = Schedule(std::move(list)).blocks();
    m_selected.reset();
    if (!select) {
        return;
    }
    for (const ScheduleBlock& block : m_blocks) {
        if (block.day() == select->day() && block.start() <= select->start() &&
            select->start() < block.end()) {
            m_selected = block;
            return;
        }
    }
}

// The argument may refer to m_selected itself, as in deleteSelected(), so it must not be used
// after setBlocks(), which resets that member.
void ScheduleEditorState::remove(const ScheduleBlock& block) {
    std::vector<ScheduleBlock> list = m_blocks;
    if (const auto found = std::find(list.begin(), list.end(), block); found != list.end()) {
        list.erase(found);
    }
    setBlocks(std::move(list));
}

bool ScheduleEditorState::deleteSelected() {
    if (!m_selected || !m_scheduled) {
        return false;
    }
    remove(*m_selected);
    return true;
}

void ScheduleEditorState::copyTo(const ScheduleBlock& block, const std::vector<int>& days) {
    std::vector<int> sorted = days;
    std::sort(sorted.begin(), sorted.end());
    std::vector<ScheduleBlock> list = m_blocks;
    for (const int day : sorted) {
        list.emplace_back(day, block.start(), block.end());
    }
    setBlocks(std::move(list), block);
}

void ScheduleEditorState::preset(const std::vector<int>& days, int start, int end) {
    // Set directly, since setScheduled() would first fill an empty week with the working hours.
    m_scheduled = true;
    setBlocks(Schedule::weekly(days, start, end).blocks());
}

// Switching off keeps the blocks, so switching back restores them; an empty week gets the working
// hours instead, which makes it savable at once.
void ScheduleEditorState::setScheduled(bool scheduled) {
    if (scheduled == m_scheduled) {
        return;
    }
    m_scheduled = scheduled;
    if (!scheduled) {
        cancelMark();
    }
    if (scheduled && m_blocks.empty()) {
        setBlocks(workingHours().blocks());
    }
}

// Returns whether the block or the zone changed. The zone counts too, because moving from a
// block's middle to its edge changes the cursor shape.
bool ScheduleEditorState::hover(const ScheduleGridGeometry& grid, QPointF position) {
    const auto found = grid.hit(m_blocks, position);
    const std::optional<ScheduleBlock> block = found ? std::optional(found->block) : std::nullopt;
    const std::optional<Zone> zone = found ? std::optional(found->zone) : std::nullopt;
    if (block == m_hovered && zone == m_hoverZone) {
        return false;
    }
    m_hovered = block;
    m_hoverZone = zone;
    return true;
}

bool ScheduleEditorState::exit() {
    if (!m_hovered && !m_hoverZone) {
        return false;
    }
    m_hovered.reset();
    m_hoverZone.reset();
    return true;
}

void ScheduleEditorState::tap(const ScheduleGridGeometry& grid, QPointF position) {
    const auto found = grid.hit(m_blocks, position);
    m_selected = found ? std::optional(found->block) : std::nullopt;
}

// On entry the cursor goes to the selected block, or else the block under the cursor is selected.
// The start is rounded down to a whole step, 9:10 to 9:00, and a marking in progress is left
// alone.
void ScheduleEditorState::enterGrid() {
    if (marking()) {
        return;
    }
    if (m_selected) {
        m_cell =
            GridCell{m_selected->day(), std::min(m_selected->start() / step * step, minutesPerDay - step)};
    } else {
        selectUnderCursor();
    }
}

void ScheduleEditorState::moveCursor(int days, int quarters, bool extend) {
    // The marking begins before the cursor moves, so the cell it leaves becomes the anchor.
    if (extend && !marking()) {
        toggleMark();
    }
    // A block lies within one day, so the day is held while marking.
    if (!marking()) {
        m_cell.day = std::clamp(m_cell.day + days, 1, 7);
    }
    m_cell.start = std::clamp(m_cell.start + quarters * step, 0, minutesPerDay - step);
    if (marking()) {
        m_dragPreview = markedBlock();
    } else {
        selectUnderCursor();
    }
}

void ScheduleEditorState::toggleMark() {
    if (!m_scheduled) {
        return;
    }
    if (!marking()) {
        // Must come before m_markStart is set, because clearDrag() resets that too.
        clearDrag();
        m_markStart = m_cell;
        m_dragMode = DragMode::create;
        m_dragPreview = markedBlock();
        return;
    }
    // The preview is the marked block, and nothing is moved: it ends as a drawn block does.
    panEnd();
    selectUnderCursor();
}

bool ScheduleEditorState::cancelMark() {
    if (!marking()) {
        return false;
    }
    clearDrag();
    selectUnderCursor();
    return true;
}

// Both end cells are included, whichever way the cursor went: marked at 9:00 with the cursor at
// 10:00 gives 9:00–10:15, and marked at 10:00 with the cursor at 9:00 gives the same. m_markStart
// must be set.
ScheduleBlock ScheduleEditorState::markedBlock() const {
    return ScheduleBlock(m_markStart->day, std::min(m_markStart->start, m_cell.start),
                         std::max(m_markStart->start, m_cell.start) + step);
}

void ScheduleEditorState::selectUnderCursor() {
    m_selected.reset();
    for (const ScheduleBlock& block : m_blocks) {
        // The end is exclusive: a cursor at 17:00 does not select a block that ends at 17:00.
        if (block.day() == m_cell.day && block.start() <= m_cell.start && m_cell.start < block.end()) {
            m_selected = block;
            return;
        }
    }
}

void ScheduleEditorState::panStart(const ScheduleGridGeometry& grid, QPointF press) {
    if (!m_scheduled) {
        return;
    }
    // The pointer takes over from a marking begun with the keyboard.
    m_markStart.reset();
    const auto found = grid.hit(m_blocks, press);
    const int minute = grid.minuteAt(press.y());
    if (!found) {
        m_dragMode = DragMode::create;
        m_dragOrigin.reset();
        // The pressed quarter hour, rounded down; the latest start is 23:45.
        m_dragAnchor = std::min(minute / step * step, minutesPerDay - step);
        m_dragPreview = ScheduleBlock(grid.dayAt(press.x()), m_dragAnchor, m_dragAnchor + step);
        return;
    }
    switch (found->zone) {
    case Zone::start:
        m_dragMode = DragMode::resizeStart;
        break;
    case Zone::end:
        m_dragMode = DragMode::resizeEnd;
        break;
    case Zone::body:
        m_dragMode = DragMode::move;
        break;
    }
    m_dragOrigin = found->block;
    m_selected = found->block;
    m_dragPreview = found->block;
    // Here the anchor is the distance from the block's start to the press, while for a new block
    // it is the pressed quarter hour itself.
    m_dragAnchor = minute - found->block.start();
}

bool ScheduleEditorState::panUpdate(const ScheduleGridGeometry& grid, QPointF position) {
    if (!m_dragMode || !m_dragPreview) {
        return false;
    }
    const int minute = grid.minuteAt(position.y());
    const int c = snapToStep(minute);
    const ScheduleBlock& preview = *m_dragPreview;
    std::optional<ScheduleBlock> next;
    switch (*m_dragMode) {
    case DragMode::create:
        // The anchored quarter hour stays covered in both directions. With the anchor at 9:00,
        // dragging to 10:00 gives 9:00–10:00 and dragging up to 8:00 gives 8:00–9:15.
        next = ScheduleBlock(preview.day(), std::min(c, m_dragAnchor), std::max(c, m_dragAnchor + step));
        break;
    case DragMode::resizeStart: {
        const ScheduleBlock& origin = *m_dragOrigin;
        // Measured from the original block, not the last preview, so the opposite edge stays put
        // and the block keeps its shortest length.
        next = ScheduleBlock(preview.day(), std::clamp(c, 0, origin.end() - shortest), origin.end());
        break;
    }
    case DragMode::resizeEnd: {
        const ScheduleBlock& origin = *m_dragOrigin;
        next = ScheduleBlock(preview.day(), origin.start(),
                             std::clamp(c, origin.start() + shortest, minutesPerDay));
        break;
    }
    case DragMode::move: {
        const ScheduleBlock& origin = *m_dragOrigin;
        const int length = origin.end() - origin.start();
        // Subtracting the anchor keeps the grabbed point under the pointer. A 9:00–11:00 block
        // grabbed at 10:07 has the anchor 67; at 11:37 that is 697 - 67 = 630, so it moves to
        // 10:30–12:30. The clamp keeps its full length within the day.
        const int start = std::clamp(snapToStep(minute - m_dragAnchor), 0, minutesPerDay - length);
        next = ScheduleBlock(grid.dayAt(position.x()), start, start + length);
        break;
    }
    }
    // Movement within the same step leaves the preview as it was, and the caller learns that
    // nothing changed.
    if (next == m_dragPreview) {
        return false;
    }
    m_dragPreview = next;
    return true;
}

void ScheduleEditorState::panEnd() {
    if (!m_dragPreview) {
        return;
    }
    std::vector<ScheduleBlock> list = m_blocks;
    // A moved or resized block replaces its original; a new one has no origin and is just added.
    if (m_dragOrigin) {
        if (const auto found = std::find(list.begin(), list.end(), *m_dragOrigin); found != list.end()) {
            list.erase(found);
        }
    }
    // Copied first, as clearDrag() empties the member it comes from.
    const ScheduleBlock preview = *m_dragPreview;
    clearDrag();
    list.push_back(preview);
    setBlocks(std::move(list), preview);
}

// The blocks were not touched during the drag, so dropping the preview is enough to undo it. A
// block selected by the press stays selected.
void ScheduleEditorState::panCancel() {
    clearDrag();
}

void ScheduleEditorState::clearDrag() {
    m_dragMode.reset();
    m_dragOrigin.reset();
    m_dragPreview.reset();
    m_markStart.reset();
}

} // namespace vesko
