/*
 * Checks how a bare pressable, a text button and an icon button react to pointer, keyboard and
 * focus, and then how the two buttons look when disabled. The first suite runs each test on all
 * three kinds with and without an action, because having an action is what enables a control.
 * SetUp places the control between two fields, so Tab shows whether the focus stops on it or
 * passes over it. The second suite renders a button without a window, once with an action and once
 * without, and compares its darkest pixel with a computed colour.
 */
#include "tests/support/kit_window.h"
#include "vesko_desktop/theme.h"
#include "vesko_desktop/ui/controls/buttons.h"
#include "vesko_desktop/ui/controls/pressable.h"

#include <QLineEdit>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace vesko {
namespace {

using testing::KitWindow;

enum class Kind { pressable, button, iconButton };

struct PressableCase {
    const char* name;
    Kind kind;
    bool withAction;
};

// GoogleTest finds this by its name and uses it in its messages. Without it a case would be
// printed as raw bytes.
void PrintTo(const PressableCase& value, std::ostream* out) {
    *out << value.name;
}

class PressableTest : public ::testing::TestWithParam<PressableCase> {
protected:
    void SetUp() override {
        before = window.add(new QLineEdit);
        switch (GetParam().kind) {
        case Kind::pressable:
            control = window.add(new Pressable);
            // The bare control gets a size of its own here, so that the pointer tests have a known
            // area to aim at.
            control->setFixedSize(80, 30);
            break;
        case Kind::button:
            control = window.add(new VButton(QStringLiteral("Save"), ButtonKind::primary));
            break;
        case Kind::iconButton:
            control = window.add(new VIconButton(Icon::plus, QStringLiteral("Add")));
            break;
        }
        after = window.add(new QLineEdit);
        if (GetParam().withAction) {
            control->setAction([this] { ++taps; });
        }
        window.showActive();
    }

    // Gives the keyboard focus to the control by Tab, as a user does; only an enabled control takes it.
    void tabIntoTheControl() {
        // The skip returns from this helper only, so a test that calls it has to check for the
        // skip itself before it goes on.
        if (!GetParam().withAction) {
            GTEST_SKIP() << "only an enabled control takes focus";
        }
        before->setFocus();
        QTest::keyClick(before, Qt::Key_Tab);
        ASSERT_TRUE(control->hasFocus());
    }

    KitWindow window;
    QLineEdit* before = nullptr;
    Pressable* control = nullptr;
    QLineEdit* after = nullptr;
    int taps = 0;
};

TEST_P(PressableTest, HoverPressAndTapFollowTheAction) {
    const bool enabled = GetParam().withAction;
    EXPECT_EQ(control->state().enabled, enabled);
    EXPECT_EQ(control->cursor().shape(), enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);

    QTest::mouseMove(control, control->rect().center());
    // Stops the test if the pointer never arrived, since the hover state below would then say
    // nothing.
    ASSERT_TRUE(control->underMouse());
    EXPECT_EQ(control->state().hovered, enabled);

    QTest::mousePress(control, Qt::LeftButton, {}, control->rect().center());
    EXPECT_EQ(control->state().pressed, enabled);
    QTest::mouseRelease(control, Qt::LeftButton, {}, control->rect().center());
    EXPECT_FALSE(control->state().pressed);
    EXPECT_EQ(taps, enabled ? 1 : 0);
}

TEST_P(PressableTest, ReleasingOutsideIsNoTap) {
    QTest::mousePress(control, Qt::LeftButton, {}, control->rect().center());
    // 20 pixels past the right edge, with the button still down. Leaving already ends the pressed
    // look, and the release out there must not count as a tap.
    QTest::mouseMove(control, QPoint(control->width() + 20, control->height() / 2));
    EXPECT_FALSE(control->state().pressed);
    QTest::mouseRelease(control, Qt::LeftButton, {}, QPoint(control->width() + 20, control->height() / 2));
    EXPECT_EQ(taps, 0);
}

TEST_P(PressableTest, TabReachesOnlyAnEnabledControlAndSpaceOrReturnActivates) {
    const bool enabled = GetParam().withAction;
    before->setFocus();
    QTest::keyClick(before, Qt::Key_Tab);
    QWidget* focused = QApplication::focusWidget();
    EXPECT_EQ(focused, enabled ? static_cast<QWidget*>(control) : static_cast<QWidget*>(after));

    // The keys go to whichever widget took the focus. With a disabled control that is the field
    // after it, so the taps stay at 0; an enabled one is tapped once by each key.
    QTest::keyClick(focused, Qt::Key_Space);
    QTest::keyClick(focused, Qt::Key_Return);
    EXPECT_EQ(taps, enabled ? 2 : 0);
}

TEST_P(PressableTest, DeletingAControlThatHasKeyboardFocusIsSafe) {
    tabIntoTheControl();
    // Neither a skip nor a failed assertion in the helper ends the calling test. Without this
    // return, the cases without an action would go on with a control that never had the focus.
    if (::testing::Test::IsSkipped() || ::testing::Test::HasFatalFailure()) {
        return;
    }
    // The focus change that the deletion causes once reached the half-destroyed control and aborted.
    delete control;
    control = nullptr;
    EXPECT_FALSE(window.findChild<Pressable*>());
}

TEST_P(PressableTest, ActionCanBeTakenAwayAndGivenBack) {
    // An empty function counts as no action, and setting it on a control that is already disabled
    // changes nothing.
    control->setAction({});
    EXPECT_FALSE(control->state().enabled);
    QTest::mouseClick(control, Qt::LeftButton);
    EXPECT_EQ(taps, 0);
    // Adds 10 where the fixture's action adds 1, so a total of exactly 10 proves that the new
    // action ran once and the old one not at all.
    control->setAction([this] { taps += 10; });
    QTest::mouseClick(control, Qt::LeftButton);
    EXPECT_EQ(taps, 10);
}

// A control that loses its action while it has the keyboard focus (a button that waits for the agent)
// leaves the focus with its window, not on the next control, where pressing the same key again would act.
// It takes the focus back once it can act again, unless the user has moved it meanwhile.
TEST_P(PressableTest, TheFocusWaitsInTheWindowWhileTheFocusedControlCannotAct) {
    tabIntoTheControl();
    if (::testing::Test::IsSkipped() || ::testing::Test::HasFatalFailure()) {
        return;
    }

    control->setAction({});
    EXPECT_EQ(QApplication::focusWidget(), &window);
    // Return is pressed while the window holds the focus. The single tap counted at the end has to
    // come from the later press, after the control got its action and its focus back.
    QTest::keyClick(&window, Qt::Key_Return);
    control->setAction([this] { ++taps; });
    EXPECT_TRUE(control->hasFocus());
    QTest::keyClick(control, Qt::Key_Return);
    EXPECT_EQ(taps, 1);

    control->setAction({});
    // The focus is moved while the control is disabled, so getting an action again must not pull
    // it back.
    after->setFocus();
    control->setAction([this] { ++taps; });
    EXPECT_TRUE(after->hasFocus()) << "the user's own move stands";
}

// The case names become part of the test names, so they must be unique and made of letters, digits
// and underscores only.
INSTANTIATE_TEST_SUITE_P(Controls, PressableTest,
                         ::testing::Values(PressableCase{"pressableWithAction", Kind::pressable, true},
                                           PressableCase{"pressableWithoutAction", Kind::pressable, false},
                                           PressableCase{"buttonWithAction", Kind::button, true},
                                           PressableCase{"buttonWithoutAction", Kind::button, false},
                                           PressableCase{"iconButtonWithAction", Kind::iconButton, true},
                                           PressableCase{"iconButtonWithoutAction", Kind::iconButton, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The darkest pixel of the rendered face: the fill of a primary button, the glyph of an icon button.
QColor darkest(const QImage& image) {
    // White is the lightest possible start, so any darker pixel replaces it and an all-white image
    // gives white. Among equally dark pixels the first one found is kept.
    QColor result = Qt::white;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (pixel.lightness() < result.lightness()) {
                result = pixel;
            }
        }
    }
    return result;
}

struct OpacityCase {
    const char* name;
    // A function and not a finished widget, because the table of cases is set up before the tests
    // run. The test that calls it owns the result.
    std::function<Pressable*()> make;
    QColor face; // the darkest colour the enabled face shows
    qreal disabledOpacity;
};

void PrintTo(const OpacityCase& value, std::ostream* out) {
    *out << value.name;
}

class DisabledOpacityTest : public ::testing::TestWithParam<OpacityCase> {};

TEST_P(DisabledOpacityTest, DisabledFaceIsDrawnAtItsOpacity) {
    const VeskoColors& colors = VeskoColors::light();
    std::unique_ptr<Pressable> control(GetParam().make());
    // The control is never placed in a window or layout, so it has to be given its size before it
    // is rendered.
    control->resize(control->sizeHint());

    control->setAction([] {});
    const QColor enabled = darkest(testing::renderOver(control.get(), colors.surface));
    control->setAction({});
    const QColor disabled = darkest(testing::renderOver(control.get(), colors.surface));

    // The face is mixed over the surface at the disabled opacity. At 0.45, a face channel of 0
    // over a surface channel of 255 becomes 255 * 0.55, about 140.
    const QColor expected =
        blendOver(colors.surface, withOpacity(GetParam().face, GetParam().disabledOpacity));
    // Only lightness is compared, within a few steps of 255, so a change in hue alone would not
    // fail here. The enabled check comes first to confirm that the darkest pixel really is the
    // face colour that the disabled value is computed from.
    EXPECT_NEAR(enabled.lightness(), GetParam().face.lightness(), 3);
    EXPECT_NEAR(disabled.lightness(), expected.lightness(), 4) << disabled.name().toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Controls, DisabledOpacityTest,
    ::testing::Values(OpacityCase{"button",
                                  [] { return new VButton(QStringLiteral("Save"), ButtonKind::primary); },
                                  VeskoColors::light().inverse, 0.45},
                      OpacityCase{"iconButton",
                                  [] { return new VIconButton(Icon::noEntry, QStringLiteral("Block"), 20); },
                                  VeskoColors::light().textSecondary, 0.4}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace vesko
