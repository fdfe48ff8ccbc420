#include "tests/support/kit_window.h"
#include "vesko_desktop/theme.h"
#include "vesko_desktop/ui/controls/buttons.h"
#include "vesko_desktop/ui/controls/keyboard_highlight.h"
#include "vesko_desktop/ui/controls/switch.h"

#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace vesko {
namespace {

using testing::KitWindow;

class FocusRingTest : public ::testing::Test {
protected:
    void SetUp() override {
        field = window.add(new QLineEdit);
        button = window.add(new VButton(QStringLiteral("Save")));
        button->setAction([] {});
        window.showActive();
    }

    KitWindow window;
    QLineEdit* field = nullptr;
    VButton* button = nullptr;
};

TEST_F(FocusRingTest, RingShowsOnlyAfterKeyboardNavigation) {
    // Focus given without the keyboard: no ring.
    button->setFocus();
    ASSERT_TRUE(button->hasFocus());
    EXPECT_FALSE(button->state().focused);
    EXPECT_FALSE(testing::focusRingShows(button));

    field->setFocus();
    QTest::keyClick(field, Qt::Key_Tab);
    ASSERT_TRUE(button->hasFocus());
    EXPECT_TRUE(KeyboardHighlight::instance()->active());
    EXPECT_TRUE(button->state().focused);
    EXPECT_TRUE(testing::focusRingShows(button));

    // A pointer press anywhere ends keyboard mode; the button keeps focus but loses its ring.
    QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(2, window.height() - 2));
    EXPECT_TRUE(button->hasFocus());
    EXPECT_FALSE(button->state().focused);
    EXPECT_FALSE(testing::focusRingShows(button));

    QTest::keyClick(button, Qt::Key_Backtab);
    QTest::keyClick(field, Qt::Key_Tab);
    EXPECT_TRUE(button->state().focused);
}

// On a switch that is on, a line of the surface colour parts the ring from the orange track.
TEST(SwitchFocusRingTest, RingStandsApartFromTheOnTrack) {
    KitWindow window;
    auto* field = window.add(new QLineEdit);
    auto* toggle = window.add(new VSwitch);
    toggle->setValue(true);
    toggle->setOnChanged([](bool) {});
    window.showActive();
    const QColor surface = VeskoColors::light().surface;
    // Just inside the ring at the left end of the track (37.4 wide, flush right), at mid height.
    const QPoint inside(toggle->width() - 35, toggle->height() / 2);
    EXPECT_EQ(testing::renderOver(toggle, surface).pixelColor(inside), VeskoColors::brandOrange());

    field->setFocus();
    QTest::keyClick(field, Qt::Key_Tab);
    ASSERT_TRUE(toggle->state().focused);
    EXPECT_EQ(testing::renderOver(toggle, surface).pixelColor(inside), surface);
}

TEST_F(FocusRingTest, ClickingAButtonDoesNotTakeFocusFromATextField) {
    field->setFocus();
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_TRUE(field->hasFocus());
}

} // namespace
} // namespace vesko
