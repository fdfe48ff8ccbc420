/*
 * Exercises the two controls that pick one value from a list, and the pop-up menu's painting.
 * Segmented and VDropdown work alike: items pair a value with a label, the owner sets the current
 * value, and a choice is reported through a callback, without which the control does not act. The
 * fixtures' callbacks merely record what was chosen, so the tests can tell a report from a change
 * of selection. Colours and check marks are checked by rendering to an image and reading pixels.
 */
#include "tests/support/kit_window.h"
#include "vesko_desktop/theme.h"
#include "vesko_desktop/ui/controls/dropdown.h"
#include "vesko_desktop/ui/controls/popup_menu.h"
#include "vesko_desktop/ui/controls/segmented.h"

#include <QAccessible>
#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>

namespace vesko {
namespace {

using testing::KitWindow;

enum class Mode { filtered, blocked, off };

class SegmentedTest : public ::testing::Test {
protected:
    void SetUp() override {
        segmented = window.add(new Segmented<Mode>);
        segmented->setItems({{Mode::filtered, QStringLiteral("Filtered")},
                             {Mode::blocked, QStringLiteral("Blocked")},
                             {Mode::off, QStringLiteral("Off")}});
        // The second segment starts selected, so the tests can tap both the current choice and
        // another one.
        segmented->setValue(Mode::blocked);
        // Records the choice but does not call setValue, which is why the selection stays where it
        // was after a tap.
        segmented->setOnChanged([this](const Mode& mode) { chosen.push_back(mode); });
        window.showActive();
    }

    KitWindow window;
    Segmented<Mode>* segmented = nullptr;
    std::vector<Mode> chosen;
};

TEST_F(SegmentedTest, TappingAnySegmentCallsTheChangeActionAlsoTheSelectedOne) {
    ASSERT_EQ(segmented->count(), 3);
    EXPECT_TRUE(segmented->segment(1)->isSelected());
    // A tap on the segment that is already selected is reported as well, so blocked comes first in
    // the list and off second.
    QTest::mouseClick(segmented->segment(1), Qt::LeftButton);
    QTest::mouseClick(segmented->segment(2), Qt::LeftButton);
    EXPECT_EQ(chosen, (std::vector<Mode>{Mode::blocked, Mode::off}));
    // The owner decides: nothing is selected until it sets the value.
    EXPECT_TRUE(segmented->segment(1)->isSelected());
    segmented->setValue(Mode::off);
    EXPECT_TRUE(segmented->segment(2)->isSelected());
    EXPECT_FALSE(segmented->segment(1)->isSelected());
}

TEST_F(SegmentedTest, SegmentsAreReachedByTabAndActivatedFromTheKeyboard) {
    // Focus is set directly on the first segment; a single Tab must then move to the next one, so
    // each segment is a tab stop of its own.
    segmented->segment(0)->setFocus();
    QTest::keyClick(segmented->segment(0), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), segmented->segment(1));
    QTest::keyClick(segmented->segment(1), Qt::Key_Space);
    EXPECT_EQ(chosen, (std::vector<Mode>{Mode::blocked}));
}

TEST_F(SegmentedTest, WithoutAChangeActionNoSegmentActs) {
    // An empty function takes the action away, and the segments become disabled rather than
    // ignoring clicks while looking usable.
    segmented->setOnChanged({});
    QTest::mouseClick(segmented->segment(0), Qt::LeftButton);
    EXPECT_TRUE(chosen.empty());
    EXPECT_FALSE(segmented->segment(0)->state().enabled);
}

TEST_F(SegmentedTest, NewItemsReuseTheSegments) {
    QWidget* first = segmented->segment(0);
    // The current value is still blocked, which the new items lack, so neither segment is
    // selected. Going from three items to two keeps the first widget and changes its text.
    segmented->setItems({{Mode::filtered, QStringLiteral("Filter")}, {Mode::off, QStringLiteral("Off")}});
    EXPECT_EQ(segmented->count(), 2);
    EXPECT_EQ(segmented->segment(0), first);
    EXPECT_EQ(segmented->segment(0)->text(), QStringLiteral("Filter"));
    EXPECT_FALSE(segmented->segment(0)->isSelected());
    EXPECT_FALSE(segmented->segment(1)->isSelected());
}

// How much of a menu item's icon slot is drawn: none for a blank slot, some for the check mark.
int opaquePixels(const QIcon& icon) {
    // The loops use the image's own size, because on a scaled display the pixmap can have more
    // than 14 pixels a side.
    const QImage image = icon.pixmap(14, 14).toImage();
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // Adds one for a pixel with some alpha, so the faint edge pixels of a drawn mark count
            // too and zero means a fully blank slot.
            count += qAlpha(image.pixel(x, y)) > 0;
        }
    }
    return count;
}

class DropdownTest : public ::testing::Test {
protected:
    void SetUp() override {
        dropdown = window.add(new VDropdown<int>);
        dropdown->setItems({{15, QStringLiteral("15 minutes")},
                            {30, QStringLiteral("30 minutes")},
                            {60, QStringLiteral("1 hour")}});
        dropdown->setValue(30);
        dropdown->setOnSelected([this](const int& minutes) { chosen.push_back(minutes); });
        window.showActive();
    }

    // Opens the menu from the keyboard and waits up to a second for it to show. EXPECT_TRUE does
    // not end the test, and the result may still be null, so callers assert on it before use.
    QMenu* openMenu() {
        QTest::keyClick(dropdown, Qt::Key_Space);
        // menu() is null until the dropdown has opened, as WithoutASelectionActionItDoesNotOpen
        // checks, so it is tested before isVisible().
        EXPECT_TRUE(QTest::qWaitFor([&] { return dropdown->menu() && dropdown->menu()->isVisible(); }, 1000));
        return dropdown->menu();
    }

    KitWindow window;
    VDropdown<int>* dropdown = nullptr;
    std::vector<int> chosen;
};

TEST_F(DropdownTest, MenuListsTheItemsWithACheckMarkOnTheCurrentOne) {
    EXPECT_EQ(dropdown->currentLabel(), QStringLiteral("30 minutes"));
    QMenu* menu = openMenu();
    ASSERT_NE(menu, nullptr);
    const auto actions = menu->actions();
    ASSERT_EQ(actions.size(), 3);
    QStringList labels;
    for (auto* action : actions) {
        labels << action->text();
    }
    EXPECT_EQ(labels, (QStringList{QStringLiteral("15 minutes"), QStringLiteral("30 minutes"),
                                   QStringLiteral("1 hour")}));
    // The value is 30, so the mark belongs to the item at index 1, and the slots at 0 and 2 stay
    // blank.
    EXPECT_EQ(opaquePixels(actions[0]->icon()), 0);
    EXPECT_GT(opaquePixels(actions[1]->icon()), 0);
    EXPECT_EQ(opaquePixels(actions[2]->icon()), 0);
    EXPECT_GE(menu->width(), 140);
}

TEST_F(DropdownTest, ChoosingAnItemCallsTheSelectionAction) {
    QMenu* menu = openMenu();
    ASSERT_NE(menu, nullptr);
    // The menu has to start on the current item: from 30 one step down gives 60. Had it started
    // with no active item, Down would land on 15.
    QTest::keyClick(menu, Qt::Key_Down);
    QTest::keyClick(menu, Qt::Key_Return);
    EXPECT_EQ(chosen, (std::vector<int>{60}));
}

TEST_F(DropdownTest, AValueNotAmongTheItemsShowsAnEmptyLabel) {
    // 45 lies between two items and matches neither; the nearest one must not be shown or checked
    // in its place.
    dropdown->setValue(45);
    EXPECT_TRUE(dropdown->currentLabel().isEmpty());
    QMenu* menu = openMenu();
    ASSERT_NE(menu, nullptr);
    for (auto* action : menu->actions()) {
        EXPECT_EQ(opaquePixels(action->icon()), 0);
    }
}

TEST_F(DropdownTest, WithoutASelectionActionItDoesNotOpen) {
    dropdown->setOnSelected({});
    QTest::mouseClick(dropdown, Qt::LeftButton);
    // Gives a queued opening the chance to happen, so that a null menu means it was refused and
    // not just late.
    QCoreApplication::processEvents();
    EXPECT_EQ(dropdown->menu(), nullptr);
}

// The pop-up menu's outline is 0.5 wide: its outermost pixels are half covered by the `border` colour.
TEST(PopupMenuTest, TheOutlineIsHalfAPixelWide) {
    QWidget owner;
    // Declared after owner and so destroyed before it. In the other order the owner would try to
    // delete a child that lives on the stack.
    PopupMenu menu({PopupMenuEntry::item(QStringLiteral("one"), QStringLiteral("One"))}, &owner);
    menu.resize(160, 40);
    const VeskoColors& colors = VeskoColors::light();
    const QImage image = testing::renderOver(&menu, colors.surface);
    // Halfway down the left side of a 40 high menu, clear of the rounded corners, where the
    // outline is a straight line.
    const QColor edge = image.pixelColor(0, 20);
    const QColor full = blendOver(colors.surface, colors.border);
    // The edge must be lighter than the midpoint of full and half. If full had red 200 and half
    // 228, it would need more than 214, which leaves room for antialiasing but rules out a line
    // one pixel wide.
    const QColor half = blendOver(colors.surface, withOpacity(colors.border, 0.5));
    // Antialiasing spreads the coverage a little; a whole-pixel line would sit at `full`.
    EXPECT_GT(edge.red(), (full.red() + half.red()) / 2);
    EXPECT_LT(edge.red(), colors.surface.red() - 8) << "still visible";
}

// Without compositing the translucent corners would be black: the window is cut to the rounded shape.
TEST(PopupMenuTest, OnlyADesktopWithoutCompositingCutsTheWindowToItsShape) {
    const QSize size(160, 40);
    // An empty region stands for no mask at all, not for a window with nothing visible.
    EXPECT_TRUE(PopupMenu::maskFor(size, true).isEmpty());
    const QRegion cut = PopupMenu::maskFor(size, false);
    // Pixel positions run from 0 to 159 and 0 to 39, so these are the four outermost pixels of the
    // 160 by 40 window.
    for (const QPoint corner : {QPoint(0, 0), QPoint(159, 0), QPoint(0, 39), QPoint(159, 39)}) {
        EXPECT_FALSE(cut.contains(corner)) << corner.x() << "," << corner.y();
    }
    // The middles of the straight sides must survive, and (8, 0) bounds the rounding: eight pixels
    // along the top edge the window is whole again.
    for (const QPoint inside :
         {QPoint(80, 20), QPoint(8, 0), QPoint(0, 20), QPoint(159, 20), QPoint(80, 39)}) {
        EXPECT_TRUE(cut.contains(inside)) << inside.x() << "," << inside.y();
    }

    // Qt's offscreen desktop composites: the opened menu keeps its translucent corners.
    QWidget owner;
    auto* menu = new PopupMenu({PopupMenuEntry::item(QStringLiteral("one"), QStringLiteral("One"))}, &owner);
    menu->openAt(QPoint(10, 10));
    EXPECT_TRUE(menu->mask().isEmpty());
    menu->close();
}

} // namespace
} // namespace vesko
