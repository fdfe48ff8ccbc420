/*
 * Checks a veil that leaves a content area in view but out of reach, from four sides: Tab order,
 * focus and keys, the pointer, and accessibility. The fixture stacks a field, the content and
 * another field in one window and lays the veil over the content before the window is shown. Each
 * test switches the veil with setActive and reads the outcome from the focused widget, the
 * button's press count, grabbed pixels or the accessible interface. Three of the four tests also
 * lift the veil and expect the content to work as before.
 */
#include "tests/support/kit_window.h"
#include "vesko_desktop/theme.h"
#include "vesko_desktop/ui/controls/buttons.h"
#include "vesko_desktop/ui/controls/inert_veil.h"

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace vesko {
namespace {

// A field above a content area (a field and a button) and a field below it.
class InertVeilTest : public ::testing::Test {
protected:
    void SetUp() override {
        above = window.add(new QLineEdit);
        content = window.add(new QWidget);
        auto* layout = new QVBoxLayout(content);
        inside = new QLineEdit;
        layout->addWidget(inside);
        button = new VButton(QStringLiteral("Act"), ButtonKind::secondary);
        button->setAction([this] { ++presses; });
        layout->addWidget(button);
        below = window.add(new QLineEdit);
        // 0.55 is the share of the content that still shows, so the dimming check mixes in 1 -
        // 0.55 = 0.45 of the surface colour. The two numbers have to change together.
        veil = new InertVeil(content, 0.55);
        window.showActive();
    }

    // Sends each key to whatever holds the focus at that moment, so the list is the real focus
    // chain. Four presses go once round the unveiled window: inside, button, below, above.
    std::vector<QWidget*> tabsFrom(QWidget* start, Qt::Key key = Qt::Key_Tab) {
        start->setFocus(Qt::TabFocusReason);
        std::vector<QWidget*> order;
        for (int i = 0; i < 4; ++i) {
            QTest::keyClick(QApplication::focusWidget(), key);
            order.push_back(QApplication::focusWidget());
        }
        return order;
    }

    testing::KitWindow window;
    QLineEdit* above = nullptr;
    QWidget* content = nullptr;
    QLineEdit* inside = nullptr;
    VButton* button = nullptr;
    QLineEdit* below = nullptr;
    InertVeil* veil = nullptr;
    int presses = 0;
};

TEST_F(InertVeilTest, TabPassesOverTheContentBothWaysAndComesBackWhenLifted) {
    veil->setActive(true);
    // Only two stops are left, so the four presses go round twice.
    EXPECT_EQ(tabsFrom(above), (std::vector<QWidget*>{below, above, below, above}));
    EXPECT_EQ(tabsFrom(below, Qt::Key_Backtab), (std::vector<QWidget*>{above, below, above, below}));

    veil->setActive(false);
    EXPECT_EQ(tabsFrom(above), (std::vector<QWidget*>{inside, button, below, above}));
}

TEST_F(InertVeilTest, FocusInsideMovesOnAndKeysNeverReachTheContent) {
    button->setFocus(Qt::TabFocusReason);
    veil->setActive(true);
    EXPECT_EQ(QApplication::focusWidget(), below);
    // Asking for focus in code, without any key, must be turned away as well.
    inside->setFocus(Qt::OtherFocusReason);
    EXPECT_EQ(QApplication::focusWidget(), below);
    // The key is sent straight to the button, past the focus, so this holds even if the focus were
    // wrong.
    QTest::keyClick(button, Qt::Key_Space);
    EXPECT_EQ(presses, 0);
}

TEST_F(InertVeilTest, ThePointerStopsAtTheVeilWhichDimsTheContent) {
    veil->setActive(true);
    // The click goes to the window at the button's position, so Qt chooses the receiver as it does
    // for a real pointer. Sent to the button itself, it would bypass the veil.
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {},
                      button->mapTo(&window, button->rect().center()));
    EXPECT_EQ(presses, 0);
    EXPECT_TRUE(button->isEnabled()) << "the control keeps its own face";

    // A black patch in the content shows through at 55 %, under the surface colour at 45 %.
    auto* patch = new QWidget(content);
    // The patch is not in the content's layout, so it keeps this place, and the point (4, 4)
    // sampled below lies in its middle.
    patch->setGeometry(0, 0, 8, 8);
    QPalette black = patch->palette();
    black.setColor(QPalette::Window, Qt::black);
    patch->setPalette(black);
    patch->setAutoFillBackground(true);
    patch->show();
    QCoreApplication::processEvents();
    const QColor shown = window.grab().toImage().pixelColor(content->mapTo(&window, QPoint(4, 4)));
    // On black only the surface's share is left: a surface channel of 255 would give 255 * 0.45,
    // about 115. The tolerance of 1 absorbs rounding.
    const QColor expected = blendOver(Qt::black, withOpacity(VeskoColors::light().surface, 0.45));
    EXPECT_NEAR(shown.red(), expected.red(), 1);
    EXPECT_NEAR(shown.blue(), expected.blue(), 1);

    veil->setActive(false);
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {},
                      button->mapTo(&window, button->rect().center()));
    EXPECT_EQ(presses, 1);
}

TEST_F(InertVeilTest, AssistiveTechnologySeesNothingInside) {
    QAccessibleInterface* shown = QAccessible::queryAccessibleInterface(content);
    ASSERT_NE(shown, nullptr);
    const int children = shown->childCount();
    EXPECT_GE(children, 2);
    veil->setActive(true);
    QAccessibleInterface* hidden = QAccessible::queryAccessibleInterface(content);
    EXPECT_EQ(hidden->childCount(), 0);
    EXPECT_TRUE(hidden->state().invisible);
    // A press through the button's own interface, which a screen reader may still hold, does nothing.
    QAccessible::queryAccessibleInterface(button)->actionInterface()->doAction(
        QAccessibleActionInterface::pressAction());
    EXPECT_EQ(presses, 0);
    veil->setActive(false);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(content)->childCount(), children);
}

} // namespace
} // namespace vesko
