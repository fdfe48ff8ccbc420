/*
 * Lays out groups and rows in a real window and checks the result by geometry and by pixels.
 * hairlineRows renders a group at double scale and lists the rows where a line shows; the group
 * tests compare that list with positions worked out from the layout. The row tests look at a
 * trailing switch and a wrapping subtitle. Windows are shown and events processed before
 * measuring, since the layout has to settle first.
 */
#include "tests/support/kit_window.h"
#include "vesko_desktop/theme.h"
#include "vesko_desktop/ui/controls/group.h"
#include "vesko_desktop/ui/controls/switch.h"
#include "vesko_desktop/ui/controls/text_label.h"

#include <gtest/gtest.h>

namespace vesko {
namespace {

// The device rows, top to bottom, where a hairline shows in a column clear of any text.
std::vector<int> hairlineRows(Group* group) {
    const QColor surface = VeskoColors::light().surface;
    // Rendered at scale 2, so one logical pixel covers two device rows and a thin line can be told
    // from one a full pixel thick.
    const QImage image = testing::renderOver(group, surface, 2);
    std::vector<int> rows;
    // Four device pixels, or two logical ones, in from the right edge.
    const int x = image.width() - 4;
    for (int y = 0; y < image.height(); ++y) {
        if (image.pixelColor(x, y) != surface) {
            rows.push_back(y);
        }
    }
    return rows;
}

class GroupLinesTest : public ::testing::TestWithParam<int> {};

// With no rows the list still holds two lines, the top and the bottom one; each row after the
// first adds a divider.
TEST_P(GroupLinesTest, LinesAboveBelowAndBetweenRows) {
    const int count = GetParam();
    testing::KitWindow window;
    auto* group = window.add(new Group);
    std::vector<GroupRow*> rows;
    for (int i = 0; i < count; ++i) {
        rows.push_back(new GroupRow(QStringLiteral("Row %1").arg(i)));
        group->addRow(rows.back());
    }
    window.show();
    QCoreApplication::processEvents();

    std::vector<int> expected{0};
    for (int i = 1; i < count; ++i) {
        // A divider takes the first device row of the logical pixel just above its row. For a row
        // whose top is at 46 that is (46 - 1) * 2 = 90; a thicker line would add 91 to the list
        // and fail.
        expected.push_back((rows[i]->geometry().top() - 1) * 2);
    }
    expected.push_back((group->height() - 1) * 2);
    EXPECT_EQ(hairlineRows(group), expected);
    for (auto* row : rows) {
        EXPECT_GE(row->height(), 44);
    }
}

INSTANTIATE_TEST_SUITE_P(RowCounts, GroupLinesTest, ::testing::Values(0, 1, 2),
                         [](const auto& info) { return std::to_string(info.param) + "rows"; });

TEST(GroupTest, AHiddenRowHasNoDivider) {
    testing::KitWindow window;
    auto* group = window.add(new Group);
    group->addRow(new GroupRow(QStringLiteral("Shown")));
    auto* hidden = new GroupRow(QStringLiteral("Hidden"));
    group->addRow(hidden);
    hidden->hide();
    window.show();
    QCoreApplication::processEvents();
    // The top and bottom lines alone; a divider left behind by the hidden row would make three.
    EXPECT_EQ(hairlineRows(group).size(), 2u);
}

// A switch ends where a row's other trailing controls do, at the row's right edge.
TEST(GroupRowTest, ATrailingSwitchIsFlushWithTheRightEdge) {
    testing::KitWindow window;
    auto* row = window.add(new GroupRow(QStringLiteral("Block ads")));
    auto* toggle = new VSwitch;
    toggle->setValue(true);
    toggle->setOnChanged([](bool) {});
    row->setTrailing(toggle);
    window.show();
    QCoreApplication::processEvents();
    const QImage image = testing::renderOver(row, VeskoColors::light().surface);
    const int y = toggle->geometry().center().y();
    const QColor edge = image.pixelColor(row->width() - 2, y);
    // High red together with low blue fits the orange track, whereas a white or grey background
    // has the two about equal.
    EXPECT_GT(edge.red(), 200);
    EXPECT_LT(edge.blue(), 80) << "the brand-orange track reaches the edge";
}

// A subtitle that wraps gets the height of all its lines, so none is cut off; a short row stays 44 high.
TEST(GroupRowTest, AWrappingSubtitleIsShownWhole) {
    testing::KitWindow window;
    // Of the 320 width the trailing widget takes 120, which leaves less than 200 for the long
    // subtitle and forces it to wrap.
    window.resize(320, 360);
    auto* row =
        window.add(new GroupRow(QStringLiteral("Close it after"),
                                QStringLiteral("Time to add the extension before Vesko closes the browser")));
    row->setTrailing(new QWidget);
    row->trailing()->setFixedSize(120, 30);
    auto* single = window.add(new GroupRow(QStringLiteral("Theme")));
    // Takes up the spare height, so the rows keep the height they ask for and the short one can be
    // checked for exactly 44.
    window.column()->addStretch(1);
    window.show();
    QCoreApplication::processEvents();
    const TextLabel* subtitle = row->subtitleLabel();
    // Guards the premise: if the text fitted on one line, the checks below would prove nothing
    // about wrapping.
    ASSERT_GT(subtitle->heightForWidth(subtitle->width()), subtitle->sizeHint().height()) << "it wraps";
    EXPECT_GE(subtitle->height(), subtitle->heightForWidth(subtitle->width()));
    // QRect::bottom() is the last row inside the rectangle. In a row 80 high it may be at most 73,
    // which keeps rows 74 to 79 free below the text.
    EXPECT_LE(subtitle->geometry().bottom(), row->height() - 7);
    EXPECT_EQ(single->height(), 44);
    const QRect title = single->titleLabel()->geometry();
    EXPECT_NEAR(title.center().y(), single->height() / 2, 1) << "a lone title is centred";
}

} // namespace
} // namespace vesko
