/*
 * Checks two small controls: a spinner that animates only while it is visible, and a text field
 * with its looks, icons, trailing button, scrolling and caret. The spinner needs just a window,
 * while the field tests share a fixture that installs the style with a theme controller before any
 * field is made. Drawing is judged from rendered pixels, and behaviour from focus, press counts
 * and the caret's position. Windows are shown active first, because focus and key handling depend
 * on it.
 */
#include "tests/support/kit_window.h"
#include "vesko_desktop/theme.h"
#include "vesko_desktop/ui/controls/buttons.h"
#include "vesko_desktop/ui/controls/spinner.h"
#include "vesko_desktop/ui/controls/style.h"
#include "vesko_desktop/ui/controls/text_field.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <gtest/gtest.h>

namespace vesko {
namespace {

using testing::KitWindow;

TEST(SpinnerTest, IsTwiceItsRadiusAndSpinsOnlyWhileOnScreen) {
    KitWindow window;
    auto* holder = window.add(new QWidget);
    auto* spinner = new Spinner(6, ColorRole::textSecondary, holder);
    EXPECT_EQ(spinner->sizeHint(), QSize(12, 12));
    EXPECT_FALSE(spinner->isSpinning());

    window.showActive();
    EXPECT_TRUE(spinner->isSpinning());
    const QImage first = spinner->grab().toImage();
    // Any frame that differs from the first will do, so the check does not depend on the
    // animation's speed as long as something changes within two seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return spinner->grab().toImage() != first; }, 2000))
        << "the bright tick moved on";

    // The spinner itself is not told to hide here. It has to notice that it is no longer visible
    // through its parent, and start again when the parent returns.
    holder->hide();
    EXPECT_FALSE(spinner->isSpinning()) << "hiding an ancestor stops it too";
    holder->show();
    EXPECT_TRUE(spinner->isSpinning());
    spinner->hide();
    EXPECT_FALSE(spinner->isSpinning());
}

class TextFieldTest : public ::testing::Test {
protected:
    TextFieldTest() { VeskoStyle::install(&theme); }

    // Declared before the window, so it is destroyed after it and outlives the fields that the
    // window holds.
    ThemeController theme{nullptr};
    KitWindow window;
};

// The style sheet draws each look from the field's property: a boxed field has its outline at the
// edge, the bare and title looks have none.
TEST_F(TextFieldTest, EachLookIsDrawnByTheStyleSheet) {
    auto* boxed = window.add(new TextField(FieldLook::boxed, QStringLiteral("Email address")));
    auto* bare = window.add(new TextField(FieldLook::bare, QStringLiteral("Add a website")));
    auto* title = window.add(new TextField(FieldLook::title, QStringLiteral("Profile name")));
    window.showActive();
    // Takes the focus off the fields, so that each one is drawn in its unfocused look.
    window.setFocus();

    const QColor surface = VeskoColors::light().surface;
    // Reads the middle pixel of the top row, away from the corners. Without an outline there, the
    // surface painted behind the field shows through unchanged.
    const auto edge = [&](QWidget* field) {
        return testing::renderOver(field, surface).pixelColor(field->width() / 2, 0);
    };
    EXPECT_NE(edge(boxed), surface);
    EXPECT_EQ(edge(bare), surface);
    EXPECT_EQ(edge(title), surface);
    EXPECT_EQ(title->font().pixelSize(), 22);
    EXPECT_EQ(title->font().weight(), QFont::Bold);
    EXPECT_EQ(boxed->accessibleName(), QStringLiteral("Email address"));
}

TEST_F(TextFieldTest, ATrailingButtonRunsItsActionAndIconsFollowTheTheme) {
    auto* field = window.add(new TextField(FieldLook::boxed, QStringLiteral("Password")));
    field->setLeadingIcon(Icon::lockClosed);
    int presses = 0;
    QAction* eye = field->addTrailingButton(Icon::eye, QStringLiteral("Show password"), [&] { ++presses; });
    window.showActive();

    QToolButton* button = nullptr;
    // The leading icon is a tool button too, so the right one is picked by its action and not by
    // its type alone.
    for (auto* each : field->findChildren<QToolButton*>()) {
        if (each->defaultAction() == eye) {
            button = each;
        }
    }
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(presses, 1);

    const QImage lightIcon = eye->icon().pixmap(16).toImage();
    // Has to come before setMode: with no switching time the dark icon can be read at once, not in
    // the middle of a change.
    theme.setSwitchDuration(0);
    theme.setMode(ThemeMode::dark);
    const QImage darkIcon = eye->icon().pixmap(16).toImage();
    EXPECT_NE(darkIcon, lightIcon);
    field->setButtonIcon(eye, Icon::eyeCrossed);
    // Compared with the dark icon, so the difference comes from the new glyph and not from the
    // theme.
    EXPECT_NE(eye->icon().pixmap(16).toImage(), darkIcon);
}

// The trailing button acts, so the keyboard reaches and presses it; the leading icon is only a picture.
TEST_F(TextFieldTest, TheKeyboardReachesAndPressesATrailingButton) {
    auto* field = window.add(new TextField(FieldLook::boxed, QStringLiteral("Password")));
    field->setLeadingIcon(Icon::lockClosed);
    int presses = 0;
    QAction* eye = field->addTrailingButton(Icon::eye, QStringLiteral("Show password"), [&] { ++presses; });
    auto* next = window.add(new VButton(QStringLiteral("Sign in"), ButtonKind::primary));
    // A button without an action is disabled and Tab would pass over it, so it gets an empty one
    // to be the next stop.
    next->setAction([] {});
    window.showActive();
    field->setFocus(Qt::TabFocusReason);

    QTest::keyClick(field, Qt::Key_Tab);
    auto* button = qobject_cast<QToolButton*>(QApplication::focusWidget());
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->defaultAction(), eye);
    // Space and Return each press once, which makes the two presses expected below.
    QTest::keyClick(button, Qt::Key_Space);
    QTest::keyClick(button, Qt::Key_Return);
    EXPECT_EQ(presses, 2);
    QTest::keyClick(button, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), next);

    for (auto* each : field->findChildren<QToolButton*>()) {
        EXPECT_EQ(QAccessible::queryAccessibleInterface(each)->role(),
                  each == button ? QAccessible::Button : QAccessible::Graphic);
    }
}

// A name too long for the field reads from its start whenever the field is not being edited.
TEST_F(TextFieldTest, WithoutFocusALongTextShowsItsStart) {
    auto* field = window.add(new TextField(FieldLook::title, QStringLiteral("Profile name")));
    auto* next = window.add(new TextField(FieldLook::boxed, QStringLiteral("Other")));
    // Narrow enough that the long name can't fit. In a wide window the start would be in view
    // whatever the field did.
    window.resize(200, 120);
    window.showActive();
    next->setFocus(Qt::OtherFocusReason);
    const QString longName = QStringLiteral("A very long profile name that cannot fit in the field at all");
    const auto caretLeft = [&] { return field->inputMethodQuery(Qt::ImCursorRectangle).toRect().left(); };
    // A line edit settles its sideways scroll when it paints, so the repaint has to come before
    // the caret is measured. The cursor position alone would not show that the text has scrolled
    // back; the caret must also lie within 10 pixels of the left edge.
    const auto showsStart = [&] {
        field->repaint();
        return field->cursorPosition() == 0 && caretLeft() < 10;
    };

    field->setText(longName);
    EXPECT_TRUE(showsStart()) << "set while another field has focus, as at start";

    field->setFocus(Qt::TabFocusReason);
    QTest::keyClick(field, Qt::Key_End);
    // Typing at the end scrolls the start out of view, so leaving the field has something to undo.
    QTest::keyClicks(field, QStringLiteral(" too"));
    EXPECT_GT(caretLeft(), 10) << "while typing the end is in view";
    next->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(showsStart()) << "after leaving it";

    // Covers a third way in: the user empties the field and leaves, and the text is set from code
    // afterwards.
    field->setFocus(Qt::TabFocusReason);
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    next->setFocus(Qt::TabFocusReason);
    field->setText(longName);
    EXPECT_TRUE(showsStart()) << "a blanked name put back";
}

// The caret of a focused field is `accent` (a bare field: no focus outline in `accent` around it).
TEST_F(TextFieldTest, TheCaretIsAccent) {
    auto* field = window.add(new TextField(FieldLook::bare, QStringLiteral("Email address")));
    window.showActive();
    field->setFocus();
    QTest::keyClicks(field, QStringLiteral("ab"));
    const QImage image = field->grab().toImage();
    const QRgb accent = VeskoColors::light().accent.rgb();
    int accentRows = 0; // the tallest run of accent pixels in one column
    for (int x = 0; x < image.width(); ++x) {
        int run = 0;
        for (int y = 0; y < image.height(); ++y) {
            // Any other colour resets the run, so a column with 12 accent pixels, a gap and 3 more
            // counts as 12. The match is exact, so softened edge pixels don't count.
            run = image.pixel(x, y) == accent ? run + 1 : 0;
            accentRows = std::max(accentRows, run);
        }
    }
    EXPECT_GE(accentRows, 10);
}

} // namespace
} // namespace vesko
