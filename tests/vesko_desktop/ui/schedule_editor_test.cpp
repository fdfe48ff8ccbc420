/*
 * Runs the schedule editor with mouse and key events in a shown window and checks its state, its
 * painted pixels and the answer its task gives. open() shows the dialog and keeps the pending task
 * in result; a test then draws with drag() or keys, reads blocks() and the editor's state, and
 * calls finish() once something has closed the dialog. Times are minutes of the day from 0 to
 * 1440, and days count from Monday as 1. A test may also leave the dialog open, as TearDown
 * destroys the window.
 */
#include "tests/support/find_widget.h"
#include "tests/support/kit_window.h"
#include "tests/support/run_task.h"
#include "vesko_desktop/format.h"
#include "vesko_desktop/theme.h"
#include "vesko_desktop/ui/controls/buttons.h"
#include "vesko_desktop/ui/controls/keyboard_highlight.h"
#include "vesko_desktop/ui/controls/popup_menu.h"
#include "vesko_desktop/ui/controls/segmented.h"
#include "vesko_desktop/ui/controls/switch.h"
#include "vesko_desktop/ui/controls/text_label.h"
#include "vesko_desktop/ui/schedule_editor.h"

#include <QAccessible>
#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace vesko {
namespace {

using testing::find;
using testing::runTask;
using Blocks = std::vector<ScheduleBlock>;

// Wednesday 7 January 2026, 10:30.
const QDateTime kNow(QDate(2026, 1, 7), QTime(10, 30));

// The editor opened over a window, driven with real mouse and keyboard input on its canvas.
class ScheduleEditorTest : public ::testing::Test {
protected:
    // Starts the editor and leaves its task suspended in result. A QCoro task runs at once up to
    // its first wait, so the dialog already exists when emplace() returns and findChild() can look
    // it up. The window is made active first, since the focus checks depend on it. The last wait
    // gives the canvas a width, without which at() would put every day at x = 0.
    void open(Blocks initial, std::vector<OtherSchedule> others = {}) {
        window = std::make_unique<QWidget>();
        window->resize(1120, 900);
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        result.emplace(showScheduleEditor(window.get(), kNow, std::move(others), QStringLiteral("Work"),
                                          Schedule(std::move(initial))));
        editor = window->findChild<ScheduleEditor*>(QStringLiteral("scheduleEditor"));
        ASSERT_NE(editor, nullptr);
        canvas = editor->canvas();
        ASSERT_TRUE(QTest::qWaitFor([&] { return canvas->width() > 0 && editor->isVisible(); }, 1000));
    }

    // Integer pointer positions: the centre of the day's column, and the pixel row holding the minute.
    QPoint at(int day, int minute) const {
        // Days are one-based, so half a column is taken off to reach the centre: on a canvas 700
        // wide, day 3 gives 2.5 * 100 = 250. Nothing is clamped here, which lets the drag cases
        // name day 9 or minute 1500 to aim past the grid.
        const qreal w = canvas->width() / 7.0;
        return {static_cast<int>((day - 0.5) * w), static_cast<int>(ScheduleGridGeometry::yOf(minute))};
    }

    // The events are sent to the canvas itself, so the release may lie outside its bounds. The
    // first move puts the pointer where the press will be, and a single move after the press
    // carries the whole distance to the drop.
    void drag(QPoint from, QPoint to) {
        QTest::mouseMove(canvas, from);
        QTest::mousePress(canvas, Qt::LeftButton, {}, from);
        QTest::mouseMove(canvas, to);
        QTest::mouseRelease(canvas, Qt::LeftButton, {}, to);
    }

    const Blocks& blocks() const { return editor->state().blocks(); }

    // Takes the task out of result before running it, so each open() is finished once and
    // finished() is false afterwards. Call it when the dialog has been saved or cancelled. The
    // answer has two levels: no choice at all means cancelled, while a choice without a schedule
    // means running all the time.
    std::optional<ScheduleChoice> finish() {
        auto task = std::move(*result);
        result.reset();
        return runTask(std::move(task));
    }

    // Events are processed first because an answer given by a key press may reach the task only on
    // a later turn.
    bool finished() {
        QCoreApplication::processEvents();
        return result && result->isReady();
    }

    // Closing the window cancels an editor still open; its answer is delivered on the next turn of the
    // event loop, which lets the waiting coroutine finish instead of outliving the test.
    void TearDown() override {
        window.reset();
        QCoreApplication::sendPostedEvents();
    }

    std::unique_ptr<QWidget> window;
    std::optional<QCoro::Task<std::optional<ScheduleChoice>>> result;
    // Both pointers lead into the window opened last and are looked up anew by each open(). They
    // must not be used once the dialog has been closed and destroyed.
    ScheduleEditor* editor = nullptr;
    ScheduleCanvas* canvas = nullptr;
};

// One drag on a given week. QPoint serves only as a pair of numbers here, which at() turns into a
// position. The selection is checked along with the blocks because a merge replaces the dragged
// block by a larger one, and that one has to be selected.
struct DragCase {
    const char* name;
    Blocks initial;
    QPoint pressAt; // (day, minute)
    QPoint releaseAt;
    Blocks expected;
    std::optional<ScheduleBlock> selected;
};

// GoogleTest finds this overload through the argument's type and prints the name; otherwise it
// would show the case as raw bytes.
void PrintTo(const DragCase& value, std::ostream* out) {
    *out << value.name;
}

class ScheduleDragTest : public ScheduleEditorTest, public ::testing::WithParamInterface<DragCase> {};

TEST_P(ScheduleDragTest, DropsTheSnappedBlock) {
    const DragCase& c = GetParam();
    open(c.initial);
    drag(at(c.pressAt.x(), c.pressAt.y()), at(c.releaseAt.x(), c.releaseAt.y()));
    // For the merges: resizing 540–600 down to 680 snaps to 675, which overlaps the block from
    // 660, so both become 540–720. Moving 660–720 up by 60 only makes it touch the block ending at
    // 600, and touching is enough to join them.
    EXPECT_EQ(blocks(), c.expected);
    EXPECT_EQ(editor->state().selected(), c.selected);
    EXPECT_FALSE(editor->state().dragging());
}

// A new block starts at the quarter the press falls in and ends at the one nearest the release:
// 547 goes down to 540, and 712, between 705 and 720, goes to 705. Drawn upwards, the pressed
// quarter stays included, so 600 to 500 gives 495–615. A move shifts the start by the dragged
// distance, then snaps: 550 + 100 = 650 becomes 645, and the length of 120 puts the end at 765. At
// the bottom, a two-hour block's start stops at 1440 - 120 = 1320.
INSTANTIATE_TEST_SUITE_P(
    Drags, ScheduleDragTest,
    ::testing::Values(DragCase{"CreateRoundsThePressDownAndTheReleaseToTheNearestQuarter",
                               {},
                               {1, 547},
                               {1, 712},
                               {{1, 540, 705}},
                               ScheduleBlock{1, 540, 705}},
                      DragCase{"CreateUpwardsKeepsThePressedQuarter",
                               {},
                               {1, 600},
                               {1, 500},
                               {{1, 495, 615}},
                               ScheduleBlock{1, 495, 615}},
                      DragCase{"CreateLateInTheDayEndsAtMidnight",
                               {},
                               {4, 1435},
                               {4, 1440},
                               {{4, 1425, 1440}},
                               ScheduleBlock{4, 1425, 1440}},
                      DragCase{"TopEdgeStopsFifteenMinutesShortOfTheEnd",
                               {{1, 540, 660}},
                               {1, 540},
                               {1, 900},
                               {{1, 645, 660}},
                               ScheduleBlock{1, 645, 660}},
                      DragCase{"BottomEdgePastTheGridEndsAtMidnight",
                               {{1, 540, 660}},
                               {1, 660},
                               {1, 1500},
                               {{1, 540, 1440}},
                               ScheduleBlock{1, 540, 1440}},
                      DragCase{"MoveSnapsKeepsItsLengthAndChangesDay",
                               {{1, 550, 670}},
                               {1, 600},
                               {3, 700},
                               {{3, 645, 765}},
                               ScheduleBlock{3, 645, 765}},
                      DragCase{"MovePastTheRightOfTheGridLandsOnSunday",
                               {{2, 540, 600}},
                               {2, 570},
                               {9, 570},
                               {{7, 540, 600}},
                               ScheduleBlock{7, 540, 600}},
                      DragCase{"MoveStopsAtTheBottomOfTheGrid",
                               {{1, 540, 660}},
                               {1, 600},
                               {1, 1500},
                               {{1, 1320, 1440}},
                               ScheduleBlock{1, 1320, 1440}},
                      DragCase{"MoveThatTouchesANeighbourMergesAndStaysSelected",
                               {{1, 540, 600}, {1, 660, 720}},
                               {1, 690},
                               {1, 630},
                               {{1, 540, 660}},
                               ScheduleBlock{1, 540, 660}},
                      DragCase{"ResizeIntoANeighbourMergesAndStaysSelected",
                               {{1, 540, 600}, {1, 660, 720}},
                               {1, 600},
                               {1, 680},
                               {{1, 540, 720}},
                               ScheduleBlock{1, 540, 720}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScheduleEditorTest, ALateDragShowsItsPreviewUntilMidnightWhileHeld) {
    open({});
    const QPoint press = at(2, 1435);
    QTest::mousePress(canvas, Qt::LeftButton, {}, press);
    // Three pixels sideways are enough to turn the press into a drag, while the minute stays the
    // same. Minute 1435 lies in the quarter from 1425, whose end, 1440, is midnight and reads
    // 00:00.
    QTest::mouseMove(canvas, press + QPoint(3, 0));
    ASSERT_TRUE(editor->state().dragPreview());
    EXPECT_EQ(*editor->state().dragPreview(), ScheduleBlock(2, 1425, 1440));
    EXPECT_EQ(blockLabel(*editor->state().dragPreview()), QStringLiteral("23:45–00:00"));
    EXPECT_TRUE(blocks().empty()) << "a drag changes nothing before it ends";
    EXPECT_EQ(canvas->cursor().shape(), Qt::CrossCursor);
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, press + QPoint(3, 0));
}

TEST_F(ScheduleEditorTest, ATapSelectsOrClearsAndCreatesNothing) {
    open({{2, 600, 720}});
    QTest::mouseClick(canvas, Qt::LeftButton, {}, at(2, 660));
    EXPECT_EQ(editor->state().selected(), ScheduleBlock(2, 600, 720));
    EXPECT_TRUE(editor->hasFocus());
    // A press and release at one point on empty space: it clears the selection, where a drag from
    // here would draw a block.
    QTest::mouseClick(canvas, Qt::LeftButton, {}, at(5, 300));
    EXPECT_EQ(editor->state().selected(), std::nullopt);
    EXPECT_EQ(blocks(), Blocks({{2, 600, 720}}));
}

TEST_F(ScheduleEditorTest, DeleteAndBackspaceRemoveTheSelectedBlock) {
    open({{2, 600, 720}, {3, 600, 720}});
    QTest::mouseClick(canvas, Qt::LeftButton, {}, at(2, 660));
    QTest::keyClick(editor, Qt::Key_Delete);
    EXPECT_EQ(blocks(), Blocks({{3, 600, 720}}));
    // Deleting must not pass the selection on to the next block, or this key would remove
    // Wednesday's as well.
    QTest::keyClick(editor, Qt::Key_Backspace);
    EXPECT_EQ(blocks(), Blocks({{3, 600, 720}})) << "nothing is selected any more";
    QTest::mouseClick(canvas, Qt::LeftButton, {}, at(3, 660));
    QTest::keyClick(editor, Qt::Key_Backspace);
    EXPECT_TRUE(blocks().empty());
}

// Enter saves wherever the focus is inside the dialog, also on "Cancel"; Space is what presses a button.
TEST_F(ScheduleEditorTest, EnterSavesEvenWithTheFocusOnCancel) {
    open({});
    // The preset gives the week something to save; with no blocks, Return would leave the dialog
    // open whatever had the focus.
    QTest::mouseClick(find("preset-0"), Qt::LeftButton);
    auto* cancel = find("scheduleCancel");
    cancel->setFocus(Qt::TabFocusReason);
    QTest::keyClick(cancel, Qt::Key_Return);
    ASSERT_TRUE(finished());
    EXPECT_EQ(finish(), ScheduleChoice{Schedule::weekly({1, 2, 3, 4, 5}, 540, 1020)});
}

TEST_F(ScheduleEditorTest, SpaceOnCancelCancels) {
    open({{1, 540, 600}});
    auto* cancel = find("scheduleCancel");
    cancel->setFocus(Qt::TabFocusReason);
    QTest::keyClick(cancel, Qt::Key_Space);
    ASSERT_TRUE(finished());
    EXPECT_EQ(finish(), std::nullopt);
}

// At any window width a block shows its whole range, a shorter form, or nothing, the same on every day:
// ink never runs into the right edge of the label's room.
TEST_F(ScheduleEditorTest, BlockLabelsAreNeverCutAndAgreeFromDayToDay) {
    open({});
    QTest::mouseClick(find("preset-0"), Qt::LeftButton);
    // The dialog is 80 pixels narrower than the window and held between 600 and 1080, so windows
    // of 680 and 1160 bring it exactly to its two limits. Each round waits for that width, as an
    // image grabbed earlier would still show the previous labels.
    for (int width = 680; width <= 1160; width += 16) {
        window->resize(width, 900);
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return editor->width() == std::clamp(width - 80, 600, 1080); }, 1000));
        QCoreApplication::processEvents();
        const QImage image = canvas->grab().toImage();
        const ScheduleGridGeometry grid = canvas->geometry();
        std::vector<std::vector<bool>> inkByDay;
        for (int day = 1; day <= 5; ++day) {
            const QRectF box = grid.blockRect({day, 540, 1020});
            // The room leaves out 7 pixels on the left and 18 on the right: in a block 120 wide it
            // is 95. toAlignedRect() grows it outwards to whole pixels. Using these widget
            // coordinates to index the image needs a device pixel ratio of 1.
            const QRect room = QRectF(box.left() + 7, box.top() + 8, box.width() - 25, 16).toAlignedRect();
            std::vector<bool> columns;
            // Each entry tells whether a column holds anything dark, and six columns past the room
            // are scanned too. A room of 95 columns gives 101 entries, of which 94 to 100 have to
            // be clear: the room's last column and the six after it.
            for (int x = room.left(); x <= room.right() + 6; ++x) {
                bool ink = false;
                for (int y = room.top(); y <= room.bottom(); ++y) {
                    // The threshold has to lie between the text's colour and the block's fill, or
                    // the fill itself would count as ink.
                    ink |= image.pixelColor(x, y).green() < 170;
                }
                columns.push_back(ink);
            }
            const int roomColumns = room.width();
            for (int x = roomColumns - 1; x < static_cast<int>(columns.size()); ++x) {
                EXPECT_FALSE(columns[static_cast<size_t>(x)])
                    << "label ink at the edge of its room on day " << day << " at width " << width;
            }
            // Compared without the blank columns around the ink: blocks sit on whole pixels.
            const auto first = std::find(columns.begin(), columns.end(), true);
            // base() is one past the last inked column. Without any ink, first is the end and last
            // the beginning, a range running backwards; the comparison below then gives an empty
            // one, so a label left out on every day still counts as equal.
            const auto last = std::find(columns.rbegin(), columns.rend(), true).base();
            inkByDay.emplace_back(first, first < last ? last : first);
        }
        for (int day = 2; day <= 5; ++day) {
            EXPECT_EQ(inkByDay[static_cast<size_t>(day - 1)], inkByDay[0])
                << "day " << day << " reads differently at width " << width;
        }
    }
}

// The dialog's outline runs unbroken down both sides, past the week and the scroll bar's thumb.
TEST_F(ScheduleEditorTest, NothingPaintsOverTheOutline) {
    open({{1, 0, 1440}});
    QCoreApplication::processEvents();
    const QImage image = editor->grab().toImage();
    const int right = image.width() - 1;
    const QRgb outline = image.pixel(0, 40); // beside the header, where nothing else is drawn
    // If the sampled colour were the plain surface, a missing outline would pass every comparison
    // below.
    ASSERT_NE(outline, VeskoColors::light().surface.rgb());
    const QScrollBar* bar = editor->scrollArea()->verticalScrollBar();
    ASSERT_TRUE(bar->isVisible());
    // The block starts at midnight, so the week opens scrolled to the top and the thumb begins at
    // the top of its bar. An eighth of the way down is therefore a point on the thumb.
    const int thumbY = bar->mapTo(editor, QPoint(0, bar->height() / 8)).y();
    for (const int y : {thumbY, editor->height() / 2, editor->height() - 80}) {
        EXPECT_EQ(image.pixel(0, y), outline) << "left edge at " << y;
        EXPECT_EQ(image.pixel(right, y), outline) << "right edge at " << y;
    }
}

// However the header wraps, the separator stays on the line of "Show other profiles".
TEST_F(ScheduleEditorTest, TheSeparatorWrapsWithTheOtherProfilesToggle) {
    open({}, {{QStringLiteral("Evenings"), Schedule::weekly({1}, 1080, 1380)}});
    auto* text = find("showOthersText");
    QWidget* separator = nullptr;
    for (auto* line : editor->findChildren<QWidget*>(QStringLiteral("hairline"))) {
        // Hairlines share one object name; a height of 16 is what tells this one apart.
        if (line->height() == 16) {
            separator = line;
        }
    }
    ASSERT_NE(separator, nullptr);
    // One dialog goes through all widths: it shrinks from 1120 to 600 and then grows, so the
    // header has to unwrap in place as well as wrap.
    for (int width = 600; width <= 1160; width += 40) {
        window->resize(width, 900);
        QCoreApplication::processEvents();
        const QPoint textAt = text->mapTo(editor, QPoint(0, text->height() / 2));
        const QPoint lineAt = separator->mapTo(editor, QPoint(0, separator->height() / 2));
        // Vertical centres are compared, since the line and the text need not be equally high.
        EXPECT_EQ(lineAt.y(), textAt.y()) << "at width " << width;
        EXPECT_LT(lineAt.x(), textAt.x()) << "at width " << width;
    }
}

// A sequence of keys pressed with the grid focused, and the whole week it should leave behind.
struct GridKeysCase {
    const char* name;
    Blocks initial;
    std::vector<QKeyCombination> keys;
    Blocks expected;
};

void PrintTo(const GridKeysCase& value, std::ostream* out) {
    *out << value.name;
}

class ScheduleGridKeysTest : public ScheduleEditorTest, public ::testing::WithParamInterface<GridKeysCase> {
protected:
    // Tab from the dialog until the grid has the keyboard, as a keyboard user gets there.
    void tabToTheGrid() {
        // The limit of 20 makes a grid that Tab never reaches fail the assertion below instead of
        // looping for ever. The keys go through the window to whatever has the focus, so another
        // stop on the way needs no change here.
        for (int i = 0; i < 20 && !canvas->hasFocus(); ++i) {
            QTest::keyClick(window->windowHandle(), Qt::Key_Tab);
        }
        ASSERT_TRUE(canvas->hasFocus()) << "Tab reaches the grid";
    }
};

constexpr QKeyCombination key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    return QKeyCombination(modifiers, key);
}

// The cursor starts on Monday 09:00 (or on the selected block); the keys draw, extend and delete blocks
// and never save or close the dialog on their way.
TEST_P(ScheduleGridKeysTest, TheKeyboardDrawsOnTheGrid) {
    const GridKeysCase& c = GetParam();
    open(c.initial);
    tabToTheGrid();
    for (const QKeyCombination& each : c.keys) {
        // Sent through the window, so a key the grid did not take for itself could still act on
        // the dialog. Return or Escape would then close it, which the last check catches.
        QTest::keyClick(window->windowHandle(), each.key(), each.keyboardModifiers());
    }
    EXPECT_EQ(blocks(), c.expected);
    EXPECT_FALSE(editor->state().dragging());
    EXPECT_FALSE(finished()) << "the dialog stays open";
}

// A marking begins as the quarter under the cursor, 540–555, and each arrow adds one: Down three
// times ends at 600, while Up twice moves the start to 510 and keeps 555. With Shift the first
// arrow both starts and extends, so two of them reach 585. Left stays on Monday, so Right twice
// then lands on Wednesday. Down four times reaches 615, past the block's start at 600, and merges
// with it. In the delete case the cursor's 540 lies inside Monday's 480–600.
INSTANTIATE_TEST_SUITE_P(
    Keys, ScheduleGridKeysTest,
    ::testing::Values(
        GridKeysCase{"SpaceStartsDownExtendsReturnEnds",
                     {},
                     {key(Qt::Key_Space), key(Qt::Key_Down), key(Qt::Key_Down), key(Qt::Key_Down),
                      key(Qt::Key_Return)},
                     {{1, 540, 600}}},
        GridKeysCase{"UpwardsKeepsTheStartingQuarter",
                     {},
                     {key(Qt::Key_Space), key(Qt::Key_Up), key(Qt::Key_Up), key(Qt::Key_Space)},
                     {{1, 510, 555}}},
        GridKeysCase{
            "ShiftArrowsMark",
            {},
            {key(Qt::Key_Down, Qt::ShiftModifier), key(Qt::Key_Down, Qt::ShiftModifier), key(Qt::Key_Enter)},
            {{1, 540, 585}}},
        GridKeysCase{"ArrowsMoveAcrossTheDaysAndStopAtTheWeek",
                     {},
                     {key(Qt::Key_Left), key(Qt::Key_Right), key(Qt::Key_Right), key(Qt::Key_Space),
                      key(Qt::Key_Space)},
                     {{3, 540, 555}}},
        GridKeysCase{"AMarkingStaysOnItsDay",
                     {},
                     {key(Qt::Key_Space), key(Qt::Key_Right), key(Qt::Key_Down), key(Qt::Key_Space)},
                     {{1, 540, 570}}},
        GridKeysCase{"ReachingABlockMergesWithIt",
                     {{1, 600, 660}},
                     {key(Qt::Key_Space), key(Qt::Key_Down), key(Qt::Key_Down), key(Qt::Key_Down),
                      key(Qt::Key_Down), key(Qt::Key_Return)},
                     {{1, 540, 660}}},
        GridKeysCase{"DeleteRemovesTheBlockUnderTheCursor",
                     {{2, 540, 1020}, {1, 480, 600}},
                     {key(Qt::Key_Delete)},
                     {{2, 540, 1020}}},
        GridKeysCase{
            "EscapeDropsAMarking", {}, {key(Qt::Key_Space), key(Qt::Key_Down), key(Qt::Key_Escape)}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Each block is read out with its day, and the cursor's cell is the grid's description; without a
// marking, Escape goes on to cancel the dialog. The mouse still gives the focus to the dialog.
TEST_F(ScheduleGridKeysTest, AssistiveTechnologyReadsTheBlocksAndTheCursor) {
    open({{1, 540, 1020}, {6, 600, 720}});
    QAccessibleInterface* grid = QAccessible::queryAccessibleInterface(canvas);
    QStringList names;
    for (int i = 0; i < grid->childCount(); ++i) {
        // Other kinds of children are skipped, so the indices of the blocks need not be
        // consecutive. child() and indexOfChild() must agree, as assistive technology uses both to
        // find its way.
        if (grid->child(i)->role() == QAccessible::ListItem) {
            names.append(grid->child(i)->text(QAccessible::Name));
            EXPECT_EQ(grid->indexOfChild(grid->child(i)), i);
        }
    }
    EXPECT_EQ(names,
              (QStringList{QStringLiteral("Monday 09:00–17:00"), QStringLiteral("Saturday 10:00–12:00")}));

    tabToTheGrid();
    // The cursor's 09:00 falls in Monday's block, so the whole block is read. One quarter up is
    // free space, where only the cell's start is given.
    EXPECT_EQ(grid->text(QAccessible::Description), QStringLiteral("Monday 09:00–17:00"));
    QTest::keyClick(window->windowHandle(), Qt::Key_Up);
    EXPECT_EQ(grid->text(QAccessible::Description), QStringLiteral("Monday 08:45"));
    QTest::keyClick(window->windowHandle(), Qt::Key_Space);
    EXPECT_EQ(grid->text(QAccessible::Description), QStringLiteral("New block Monday 08:45–09:00"));
    QTest::keyClick(window->windowHandle(), Qt::Key_Escape);
    EXPECT_FALSE(finished());
    QTest::keyClick(window->windowHandle(), Qt::Key_Escape);
    EXPECT_EQ(finish(), std::nullopt);
}

// A block being marked by keyboard waits for its keys while another window is active for a moment: only a
// pointer's pan is cancelled then.
TEST_F(ScheduleGridKeysTest, AMarkingOutlastsAnotherWindowsTurn) {
    open({});
    tabToTheGrid();
    QTest::keyClick(window->windowHandle(), Qt::Key_Space);
    QTest::keyClick(window->windowHandle(), Qt::Key_Down);
    // Both events are sent straight to the canvas, so no second window is needed and the real
    // activation stays as it is. The marking of 540–555 grows by one quarter before them and one
    // after, which gives 585.
    QEvent away(QEvent::WindowDeactivate);
    QCoreApplication::sendEvent(canvas, &away);
    QEvent back(QEvent::WindowActivate);
    QCoreApplication::sendEvent(canvas, &back);
    QTest::keyClick(window->windowHandle(), Qt::Key_Down);
    QTest::keyClick(window->windowHandle(), Qt::Key_Return);
    EXPECT_EQ(blocks(), (Blocks{{1, 540, 585}}));
}

// The cursor's ring is keyboard navigation's: it goes when the pointer takes over, though the grid keeps the
// focus (a click on the scroll bar, say).
TEST_F(ScheduleGridKeysTest, TheCursorRingShowsOnlyInKeyboardNavigation) {
    open({});
    tabToTheGrid();
    const QColor accent = VeskoColors::light().accent;
    // Only exact matches are counted, so pixels blended at the ring's edges are left out. The
    // number itself means little; the checks ask for some or none.
    const auto ringPixels = [&] {
        const QImage face = canvas->grab().toImage();
        int count = 0;
        for (int y = 0; y < face.height(); ++y) {
            for (int x = 0; x < face.width(); ++x) {
                count += face.pixelColor(x, y) == accent ? 1 : 0;
            }
        }
        return count;
    };
    EXPECT_GT(ringPixels(), 0);
    // Ends keyboard navigation without touching the focus. The highlight is one shared instance
    // and not a state of this canvas.
    KeyboardHighlight::instance()->setActive(false);
    ASSERT_TRUE(canvas->hasFocus());
    EXPECT_EQ(ringPixels(), 0);
}

TEST_F(ScheduleGridKeysTest, AClickOnTheGridStillFocusesTheDialog) {
    open({{1, 540, 1020}});
    tabToTheGrid();
    // Wednesday 05:00 is empty, so the click selects nothing and the week saved below is the one
    // opened.
    QTest::mouseClick(canvas, Qt::LeftButton, {}, at(3, 300));
    EXPECT_TRUE(editor->hasFocus());
    // Return saves from the dialog as before.
    QTest::keyClick(window->windowHandle(), Qt::Key_Return);
    const auto choice = finish();
    ASSERT_TRUE(choice.has_value());
    EXPECT_EQ(choice->schedule->blocks(), (Blocks{{1, 540, 1020}}));
}

// The remove button shows a cross: ink on its diagonals, none straight beside its centre.
TEST(RemoveButtonTest, ShowsACrossNotADot) {
    RemoveButton button;
    button.setAction([] {});
    const QColor surface = VeskoColors::light().surface;
    const QImage image = testing::renderOver(&button, surface);
    const QPoint centre(button.width() / 2, button.height() / 2);
    // Ink is anything more than 60 grey levels darker than the surface. The diagonal points lie
    // about 2.8 pixels from the centre and the straight ones 3, so a round dot covering the first
    // would all but reach the second, while a cross leaves them clear.
    const auto inked = [&](int dx, int dy) {
        return qGray(image.pixel(centre + QPoint(dx, dy))) < qGray(surface.rgb()) - 60;
    };
    EXPECT_TRUE(inked(-2, -2) && inked(2, 2) && inked(2, -2) && inked(-2, 2));
    EXPECT_FALSE(inked(-3, 0) || inked(3, 0) || inked(0, -3) || inked(0, 3));
}

struct ZoneCase {
    const char* name;
    int minutes; // length of a block starting at 10:00
    int offset;  // pixels below the block's top
    std::optional<Zone> zone;
    Qt::CursorShape cursor;
};

void PrintTo(const ZoneCase& value, std::ostream* out) {
    *out << value.name;
}

class ScheduleZoneTest : public ScheduleEditorTest, public ::testing::WithParamInterface<ZoneCase> {};

TEST_P(ScheduleZoneTest, HoverFindsTheZoneAndItsCursor) {
    const ZoneCase& c = GetParam();
    open({{1, 600, 600 + c.minutes}});
    const int top = static_cast<int>(ScheduleGridGeometry::yOf(600));
    // at() supplies only the column here. The row is counted in pixels from the block's top,
    // because neighbouring cases differ by a single pixel, finer than minutes can name.
    QTest::mouseMove(canvas, QPoint(at(1, 0).x(), top + c.offset));
    EXPECT_EQ(editor->state().hoverZone(), c.zone);
    EXPECT_EQ(canvas->cursor().shape(), c.cursor);
}

// An hour is 48 pixels high, so a quarter-hour block has 12. Its edges take 3 each: offset 3 still
// belongs to the start, 4 to 8 to the body, and 9 is already the end. An hour's edges take 6, so
// its body runs from 7 to 41 and its end begins at 42. Offset 60 lies below the block, where there
// is no zone.
INSTANTIATE_TEST_SUITE_P(
    Zones, ScheduleZoneTest,
    ::testing::Values(ZoneCase{"QuarterHourTopEdgeIsThreeHigh", 15, 3, Zone::start, Qt::SizeVerCursor},
                      ZoneCase{"QuarterHourBodyStartsBelowIt", 15, 4, Zone::body, Qt::OpenHandCursor},
                      ZoneCase{"QuarterHourBodyEndsAboveTheBottomEdge", 15, 8, Zone::body,
                               Qt::OpenHandCursor},
                      ZoneCase{"QuarterHourBottomEdgeIsThreeHigh", 15, 9, Zone::end, Qt::SizeVerCursor},
                      ZoneCase{"HourTopEdgeIsSixHigh", 60, 6, Zone::start, Qt::SizeVerCursor},
                      ZoneCase{"HourBodyBelowTheEdge", 60, 7, Zone::body, Qt::OpenHandCursor},
                      ZoneCase{"HourBodyAboveTheBottomEdge", 60, 41, Zone::body, Qt::OpenHandCursor},
                      ZoneCase{"HourBottomEdgeIsSixHigh", 60, 42, Zone::end, Qt::SizeVerCursor},
                      ZoneCase{"EmptySpaceIsACrossHair", 60, 60, std::nullopt, Qt::CrossCursor}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScheduleEditorTest, RemoveButtonOnHoveredBlocksOfHalfAnHourOrMoreButNeverDuringADrag) {
    open({{1, 600, 630}, {2, 600, 615}});
    RemoveButton* remove = canvas->removeButton();
    QTest::mouseMove(canvas, at(2, 607));
    EXPECT_FALSE(remove->isVisible()) << "a quarter-hour block is too short";
    QTest::mouseMove(canvas, at(1, 615));
    ASSERT_TRUE(remove->isVisible());
    // The button has to fit inside its block entirely, which the quarter-hour block above would
    // leave little height for.
    EXPECT_TRUE(canvas->geometry().blockRect({1, 600, 630}).contains(QRectF(remove->geometry())));

    QTest::mousePress(canvas, Qt::LeftButton, {}, at(1, 615));
    QTest::mouseMove(canvas, at(1, 700));
    EXPECT_FALSE(remove->isVisible());
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, at(1, 700));

    // The drag from 615 to 700 moved the start by 85 to 685, which snaps to 690. The block is now
    // 690–720, so the pointer at 700 is over it again and the button may return.
    QTest::mouseMove(canvas, at(1, 700));
    ASSERT_TRUE(remove->isVisible());
    QTest::mouseClick(remove, Qt::LeftButton);
    EXPECT_EQ(blocks(), Blocks({{2, 600, 615}}));
}

TEST_F(ScheduleEditorTest, CopyToWeekdaysAddsToEachDayAndKeepsTheOriginal) {
    open({{2, 660, 840}, {6, 600, 720}});
    QTest::mouseClick(canvas, Qt::RightButton, {}, at(6, 660));
    EXPECT_EQ(editor->state().selected(), ScheduleBlock(6, 600, 720)) << "selected at once";
    // The right click returns with the menu still open, so the test can look it up as the active
    // popup and click its items.
    auto* menu = qobject_cast<PopupMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    ASSERT_NE(menu->item(QStringLiteral("weekdays")), nullptr);
    QTest::mouseClick(menu->item(QStringLiteral("weekdays")), Qt::LeftButton);
    // Tuesday already had 660–840, which overlaps the copied 600–720, so the two join to 600–840.
    // The other weekdays get a plain copy, and the selection stays on Saturday's original.
    EXPECT_EQ(
        blocks(),
        Blocks({{1, 600, 720}, {2, 600, 840}, {3, 600, 720}, {4, 600, 720}, {5, 600, 720}, {6, 600, 720}}));
    EXPECT_EQ(editor->state().selected(), ScheduleBlock(6, 600, 720));
}

TEST_F(ScheduleEditorTest, ContextMenuOnEmptySpaceShowsNothing) {
    open({{2, 660, 840}});
    QTest::mouseClick(canvas, Qt::RightButton, {}, at(4, 660));
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

TEST_F(ScheduleEditorTest, ClearLeavesNothingToSave) {
    open(workingHours().blocks());
    auto* save = find<VButton>("scheduleSave");
    auto* hint = find<TextLabel>("scheduleHint");
    EXPECT_TRUE(save->isEnabled());
    QTest::mouseClick(find<VButton>("scheduleClear"), Qt::LeftButton);
    EXPECT_TRUE(blocks().empty());
    EXPECT_FALSE(save->isEnabled());
    EXPECT_FALSE(find<VButton>("scheduleClear")->isEnabled());
    EXPECT_EQ(hint->text(), QStringLiteral("Draw at least one block, or choose All the time."));
    EXPECT_EQ(hint->style().color, ColorRole::danger);

    // Each keyboard way to save is tried, as a disabled button by itself does not stop a key press
    // from saving.
    QTest::keyClick(editor, Qt::Key_S, Qt::ControlModifier);
    QTest::keyClick(editor, Qt::Key_Return);
    QTest::keyClick(editor, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_FALSE(finished());

    // One drawn block makes the week savable again, so the shortcut refused above now closes the
    // dialog.
    drag(at(3, 600), at(3, 660));
    EXPECT_EQ(hint->style().color, ColorRole::textSecondary);
    QTest::keyClick(editor, Qt::Key_S, Qt::ControlModifier);
    const auto choice = finish();
    ASSERT_TRUE(choice && choice->schedule);
    EXPECT_EQ(choice->schedule->blocks(), Blocks({{3, 600, 660}}));
}

TEST_F(ScheduleEditorTest, AllTheTimeKeepsTheBlocksAndSavesNoSchedule) {
    open({{2, 600, 720}});
    // Segment 0 chooses all the time, segment 1 a schedule.
    auto* kind = find<Segmented<bool>>("scheduleKind");
    // Selecting first gives Delete something to remove; with no selection its check would pass for
    // the wrong reason.
    QTest::mouseClick(canvas, Qt::LeftButton, {}, at(2, 660));
    QTest::mouseClick(kind->segment(0), Qt::LeftButton);
    EXPECT_FALSE(editor->state().scheduled());
    EXPECT_TRUE(find("allTheTimeCard")->isVisible());
    EXPECT_FALSE(find<VButton>("scheduleClear")->isEnabled());
    EXPECT_EQ(find<TextLabel>("scheduleHint")->text(), QStringLiteral("Runs every day, around the clock."));
    QTest::keyClick(editor, Qt::Key_Delete);
    EXPECT_EQ(blocks(), Blocks({{2, 600, 720}})) << "Delete does nothing";
    drag(at(4, 600), at(4, 700));
    EXPECT_EQ(blocks(), Blocks({{2, 600, 720}})) << "the dimmed week takes no input";

    QTest::mouseClick(kind->segment(1), Qt::LeftButton);
    EXPECT_EQ(blocks(), Blocks({{2, 600, 720}})) << "the earlier blocks come back";
    EXPECT_FALSE(find("allTheTimeCard")->isVisible());

    QTest::mouseClick(kind->segment(0), Qt::LeftButton);
    QTest::mouseClick(find<VButton>("scheduleSave"), Qt::LeftButton);
    const auto choice = finish();
    ASSERT_TRUE(choice);
    EXPECT_EQ(choice->schedule, std::nullopt);
}

TEST_F(ScheduleEditorTest, BackFromAllTheTimeWithoutBlocksFillsInWorkingHours) {
    open({});
    auto* kind = find<Segmented<bool>>("scheduleKind");
    QTest::mouseClick(kind->segment(0), Qt::LeftButton);
    // Existing blocks would come back unchanged at this point; an empty week is what gets filled
    // in.
    QTest::mouseClick(kind->segment(1), Qt::LeftButton);
    EXPECT_EQ(blocks(), workingHours().blocks());
}

TEST_F(ScheduleEditorTest, APresetSwitchesToAScheduleAndReplacesEveryBlock) {
    open({{2, 600, 720}});
    QTest::mouseClick(find<Segmented<bool>>("scheduleKind")->segment(0), Qt::LeftButton);
    // Clicked while all the time is chosen, so one click has to switch over as well. Tuesday's
    // 600–720 does not overlap the preset's 1080–1380, so if the preset were merely added, it
    // would still be in the list.
    QTest::mouseClick(find<VButton>("preset-2"), Qt::LeftButton);
    EXPECT_TRUE(editor->state().scheduled());
    EXPECT_EQ(blocks(), Schedule::weekly({1, 2, 3, 4, 5, 6, 7}, 1080, 1380).blocks());
}

TEST_F(ScheduleEditorTest, OtherProfilesAreOfferedOnlyWhenThereAreAnyAndTakeNoInput) {
    open({});
    EXPECT_EQ(find("showOthers"), nullptr);
    // The first dialog is answered and its task finished before open() runs again, since that
    // replaces both the window and the task.
    editor->cancel();
    finish();

    open({}, {{QStringLiteral("Evenings"), Schedule::weekly({1, 2, 3, 4, 5, 6, 7}, 1140, 1380)}});
    QTest::mouseClick(find("showOthersText"), Qt::LeftButton);
    EXPECT_TRUE(editor->state().showOthers());
    EXPECT_TRUE(find<VSwitch>("showOthers")->value());
    // Minute 1200 lies inside the other profile's 1140–1380, and the edited week itself is empty,
    // so nothing there can be picked.
    QTest::mouseClick(canvas, Qt::LeftButton, {}, at(3, 1200));
    EXPECT_EQ(editor->state().selected(), std::nullopt) << "a hatched block cannot be selected";
    QTest::mouseMove(canvas, at(3, 1200));
    EXPECT_EQ(canvas->cursor().shape(), Qt::CrossCursor);
    QTest::mouseClick(find<VSwitch>("showOthers"), Qt::LeftButton);
    EXPECT_FALSE(editor->state().showOthers());
}

struct ScrollCase {
    const char* name;
    Blocks blocks;
    int offset;
};

void PrintTo(const ScrollCase& value, std::ostream* out) {
    *out << value.name;
}

class ScheduleScrollTest : public ScheduleEditorTest, public ::testing::WithParamInterface<ScrollCase> {};

TEST_P(ScheduleScrollTest, OpensAnHourBeforeTheEarliestBlock) {
    open(GetParam().blocks);
    // The value is read straight after opening, so the dialog must have scrolled by itself by
    // then.
    EXPECT_EQ(editor->scrollArea()->verticalScrollBar()->value(), GetParam().offset);
}

// At 48 pixels an hour, 06:00 is 6 * 48 = 288. The earliest start is taken over all days: Friday's
// 540 counts although Wednesday's 600 is listed first, and an hour before it is 480 minutes, or 8
// * 48 = 384. An hour before minute 30 would be negative, so the offset stays at 0.
INSTANTIATE_TEST_SUITE_P(Scroll, ScheduleScrollTest,
                         ::testing::Values(ScrollCase{"NoBlocksShowsSixOClock", {}, 288},
                                           ScrollCase{
                                               "NineOClockShowsEight", {{3, 600, 660}, {5, 540, 600}}, 384},
                                           ScrollCase{"HalfPastMidnightDoesNotScroll", {{2, 30, 60}}, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

enum class Dismissal { cancelButton, escape, outsideClick };

class ScheduleDismissTest : public ScheduleEditorTest, public ::testing::WithParamInterface<Dismissal> {};

TEST_P(ScheduleDismissTest, ReturnsNoResult) {
    open({{1, 540, 600}});
    // A block is drawn first so that each way out has an unsaved change to discard.
    drag(at(2, 600), at(2, 700));
    switch (GetParam()) {
    case Dismissal::cancelButton:
        QTest::mouseClick(find<VButton>("scheduleCancel"), Qt::LeftButton);
        break;
    case Dismissal::escape:
        QTest::keyClick(editor, Qt::Key_Escape);
        break;
    case Dismissal::outsideClick:
        // Sent through the window, so whatever covers that corner receives it. The dialog is 80
        // pixels narrower than the window, which leaves (10, 10) outside it.
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, QPoint(10, 10));
        break;
    }
    EXPECT_EQ(finish(), std::nullopt);
    // The answer may arrive before the editor is destroyed, so its removal is waited for.
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->findChild<ScheduleEditor*>() == nullptr; }, 1000));
}

INSTANTIATE_TEST_SUITE_P(Dismissals, ScheduleDismissTest,
                         ::testing::Values(Dismissal::cancelButton, Dismissal::escape,
                                           Dismissal::outsideClick),
                         [](const auto& info) {
                             switch (info.param) {
                             case Dismissal::cancelButton:
                                 return std::string("CancelButton");
                             case Dismissal::escape:
                                 return std::string("Escape");
                             case Dismissal::outsideClick:
                                 return std::string("OutsideClick");
                             }
                             // No enumerator gets here; it gives the lambda a value on every path.
                             return std::string();
                         });

// Counts the layout passes in the dialog: layout requests that reach a widget with a layout. (Showing
// or hiding the remove button notifies the canvas, which has no layout, so nothing is laid out.)
class LayoutCounter : public QObject {
public:
    // The filter sits on the application and sees events for all its objects on this thread;
    // eventFilter() narrows them down to root and what lies inside it. root has to outlive the
    // counter.
    explicit LayoutCounter(QWidget* root)
        : m_root(root) {
        qApp->installEventFilter(this);
    }
    ~LayoutCounter() override { qApp->removeEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The widget check comes first because the casts after it rely on it. The root is compared
        // separately, as isAncestorOf() is false for the widget itself.
        if (event->type() == QEvent::LayoutRequest && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->layout() != nullptr &&
            (watched == m_root || m_root->isAncestorOf(static_cast<QWidget*>(watched)))) {
            ++count;
        }
        // Returning false lets the event go on to its receiver, so counting does not change the
        // layout.
        return false;
    }

private:
    QWidget* m_root;
};

TEST_F(ScheduleEditorTest, PointerMovesRunNoLayoutPass) {
    open(workingHours().blocks(),
         {{QStringLiteral("Evenings"), Schedule::weekly({1, 2, 3, 4, 5, 6, 7}, 1140, 1380)}});
    QTest::mouseClick(find("showOthersText"), Qt::LeftButton);
    // Showing the other profiles may leave layout requests queued. A few turns clear them, so that
    // none is counted as the pointer's doing.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
    }
    {
        // The counter lives in its own scope and ends before the release, because dropping the
        // block may well lay something out.
        LayoutCounter layouts(editor);
        QTest::mousePress(canvas, Qt::LeftButton, {}, at(2, 600));
        for (int minute = 610; minute < 900; minute += 7) {
            // Steps of 7 switch between even and odd minutes, so the drag changes day with every
            // move: 610 on Tuesday, 617 on Wednesday.
            QTest::mouseMove(canvas, at(minute % 2 ? 3 : 2, minute));
            // Layout requests are posted events, so each move needs a turn of the loop before the
            // counter could see one.
            QCoreApplication::processEvents();
        }
        EXPECT_EQ(layouts.count, 0) << "while dragging";
    }
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, at(3, 890));
    QCoreApplication::processEvents();
    LayoutCounter layouts(editor);
    for (int minute = 100; minute < 1400; minute += 31) {
        // 31 leaves 3 when divided by 7, so each step lands on another day and all seven get their
        // turn: 100 gives day 3, 131 day 6 and 162 day 2.
        QTest::mouseMove(canvas, at(1 + minute % 7, minute));
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(layouts.count, 0) << "while hovering";
}

} // namespace
} // namespace vesko
