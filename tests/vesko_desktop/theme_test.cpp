/*
 * Checks how a theme mode reaches the controller's colours, the application palette, the style
 * sheets of single widgets and the style's hints. Each test builds its own ThemeController, and
 * tests that look at widget styling install VeskoStyle with it before they create those widgets. A
 * mode enters through setMode or a fake desktop, and the result is read from the controller, from
 * application-wide state or from painted pixels. A switch takes time by default, so a test either
 * waits for the final colours or turns the animation off first.
 */
#include "tests/support/fake_platform.h"
#include "tests/support/kit_window.h"
#include "vesko_desktop/platform/system_appearance.h"
#include "vesko_desktop/theme.h"
#include "vesko_desktop/ui/controls/page.h"
#include "vesko_desktop/ui/controls/style.h"
#include "vesko_desktop/ui/controls/text_field.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QStyle>
#include <QTest>
#include <QToolTip>
#include <gtest/gtest.h>

namespace vesko {
namespace {

using testing::FakeSystemAppearance;

TEST(ThemeTest, SwitchingAnimatesToTheOtherThemeAndAppliesItsPalette) {
    ThemeController theme(nullptr);
    EXPECT_EQ(VeskoColors::of(nullptr), VeskoColors::light());
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), VeskoColors::light().surface);

    // The brightness flips within this call while the colours still have to travel, so code that
    // reads both during a switch can see a dark brightness with colours that are not yet dark.
    theme.setMode(ThemeMode::dark);
    EXPECT_EQ(theme.brightness(), Brightness::dark);
    EXPECT_NE(theme.colors(), VeskoColors::dark()) << "the switch takes time";
    bool sawBlend = false;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const QColor surface = theme.colors().surface;
            // The predicate runs many times while events are processed, so the flag has to
            // accumulate. Both comparisons are needed: the first poll may still see pure light and
            // the last one sees pure dark, and only a colour between them proves a blend.
            sawBlend |= surface != VeskoColors::light().surface && surface != VeskoColors::dark().surface;
            return theme.colors() == VeskoColors::dark();
        },
        2000));
    EXPECT_TRUE(sawBlend);
    EXPECT_EQ(VeskoColors::of(nullptr), VeskoColors::dark());
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), VeskoColors::dark().surface);
}

// The style sheet goes to the standard widgets it styles, each its own part, as they are polished (a
// hidden menu or scroll bar once it appears) and again on every switch; the kit's widgets, which paint
// themselves, keep the plain application style.
TEST(ThemeTest, OnlyTheStyledStandardWidgetsCarryTheStyleSheet) {
    ThemeController theme(nullptr);
    VeskoStyle::install(&theme);
    // With no duration a switch is complete when setMode returns, so the sheets below can be
    // compared without waiting.
    theme.setSwitchDuration(0);
    QWidget window;
    auto* field = new QLineEdit(&window);
    auto* kitWidget = new QWidget(&window);
    auto* menu = new QMenu(&window);
    QAction* item = menu->addAction(QStringLiteral("Item"));
    auto* scrollBar = new QScrollBar(&window);
    scrollBar->hide();
    // Polishing the window also polishes its children, which gives the line edit its sheet
    // although nothing has been shown yet.
    window.ensurePolished();
    EXPECT_EQ(field->styleSheet(), StyleSheet::light().part(StyledWidget::lineEdit));
    EXPECT_TRUE(menu->styleSheet().isEmpty()) << "a hidden menu waits until it is about to show";
    EXPECT_TRUE(scrollBar->styleSheet().isEmpty()) << "a hidden scroll bar waits until it is shown";
    EXPECT_EQ(scrollBar->sizeHint().width(), 6) << "the style gives it the sheet's extent meanwhile";

    theme.setMode(ThemeMode::dark);
    EXPECT_EQ(field->styleSheet(), StyleSheet::dark().part(StyledWidget::lineEdit));
    EXPECT_TRUE(menu->styleSheet().isEmpty());
    // popup() returns while the menu is open, so its sheet and layout can be read here. The menu
    // missed the light sheet and the switch, and takes the dark sheet directly.
    menu->popup(QPoint(0, 0));
    EXPECT_EQ(menu->styleSheet(), StyleSheet::dark().part(StyledWidget::menu));
    EXPECT_EQ(menu->actionGeometry(item).height(), 30) << "the menu is laid out by its sheet";
    menu->close();
    EXPECT_TRUE(scrollBar->styleSheet().isEmpty());
    // Both calls are needed: a child hidden explicitly stays hidden when its window is shown, and
    // a child cannot become visible before its window is.
    window.show();
    scrollBar->show();
    EXPECT_EQ(scrollBar->styleSheet(), StyleSheet::dark().part(StyledWidget::scrollBar));
    EXPECT_EQ(scrollBar->sizeHint().width(), 6);

    EXPECT_TRUE(qApp->styleSheet().isEmpty());
    EXPECT_TRUE(window.styleSheet().isEmpty());
    // Qt wraps the style of a widget that has a sheet, or inherits one, in a proxy of its own.
    // Getting the plain application style back shows that no sheet reaches this widget.
    EXPECT_EQ(kitWidget->style(), QApplication::style());
}

// A page painted after every switch, instant and animated, in both directions, shows the theme in force:
// widgets re-polished by the style sheet must not keep the palette of the moment it was applied.
TEST(ThemeTest, APagePaintsTheSurfaceOfTheThemeInForceAfterEverySwitch) {
    ThemeController theme(nullptr);
    VeskoStyle::install(&theme);
    theme.setSwitchDuration(60);
    testing::KitWindow window;
    auto* page = window.add(new VPage(new PageTitle(QStringLiteral("Title"))));
    window.showActive();
    const auto background = [&] {
        // Samples one pixel near the bottom right corner, away from the title, so that the page's
        // background is read and not its text.
        return page->grab().toImage().pixelColor(page->width() - 5, page->height() - 5);
    };
    ASSERT_EQ(background(), VeskoColors::light().surface);

    // The passes run as instant to dark, instant to light, animated to dark, animated to light.
    // The page starts light, so each of the four is a real change of theme.
    for (const bool animate : {false, true}) {
        for (const auto& [mode, colors] : {std::pair{ThemeMode::dark, &VeskoColors::dark()},
                                           std::pair{ThemeMode::light, &VeskoColors::light()}}) {
            theme.setMode(mode, animate);
            ASSERT_TRUE(QTest::qWaitFor([&] { return theme.colors() == *colors; }, 2000));
            QCoreApplication::processEvents();
            EXPECT_EQ(background().rgba(), colors->surface.rgba())
                << (animate ? "animated" : "instant") << " switch to " << themeModeName(mode).toStdString();
        }
    }
}

// A tool tip is a window of its own: it takes its part of the sheet and is cut to the rounded shape.
TEST(ThemeTest, AToolTipIsStyledAndRounded) {
    ThemeController theme(nullptr);
    VeskoStyle::install(&theme);
    QWidget window;
    window.resize(200, 100);
    window.show();
    QToolTip::showText(window.mapToGlobal(QPoint(20, 20)), QStringLiteral("New profile"), &window);
    QWidget* tip = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // Qt creates the tip's widget itself and gives no access to it, so it is found by
            // window type. The visibility check passes over a tip that exists but is hidden.
            for (QWidget* each : QApplication::topLevelWidgets()) {
                if (each->windowType() == Qt::ToolTip && each->isVisible()) {
                    tip = each;
                }
            }
            return tip != nullptr;
        },
        1000));
    EXPECT_EQ(tip->styleSheet(), StyleSheet::light().part(StyledWidget::toolTip));
    EXPECT_FALSE(tip->mask().contains(QPoint(0, 0))) << "the corner is cut";
    EXPECT_TRUE(tip->mask().contains(tip->rect().center()));
    // On the top row the corner's curve ends at x = radius, so that pixel belongs to the straight
    // edge and must survive the mask, while (0, 0) must not.
    EXPECT_TRUE(tip->mask().contains(QPoint(VeskoStyle::toolTipRadius, 0))) << "the edge stays";
    QToolTip::hideText();
}

// The kit's text fields draw their own caret; other text that takes a caret keeps Qt's.
TEST(ThemeTest, OnlyTheKitsTextFieldsGiveUpQtsCaret) {
    ThemeController theme(nullptr);
    VeskoStyle::install(&theme);
    TextField field(FieldLook::boxed, QStringLiteral("Email address"));
    QLabel selectable(QStringLiteral("/home/ana/.local/share/Vesko"));
    selectable.setTextInteractionFlags(Qt::TextSelectableByKeyboard);
    // Qt draws a caret as wide as this metric, so 0 removes it. The answer depends on the widget
    // passed in: the label can be navigated by keyboard and needs Qt's caret to show the position.
    EXPECT_EQ(QApplication::style()->pixelMetric(QStyle::PM_TextCursorWidth, nullptr, &field), 0);
    EXPECT_GT(QApplication::style()->pixelMetric(QStyle::PM_TextCursorWidth, nullptr, &selectable), 0);
}

TEST(ThemeTest, SystemModeFollowsTheDesktop) {
    FakeSystemAppearance desktop;
    // Set before the controller exists, so the dark colours expected below come from reading the
    // desktop at construction, with no switch to wait for.
    desktop.dark = true;
    ThemeController theme(&desktop, ThemeMode::system);
    EXPECT_EQ(theme.colors(), VeskoColors::dark());

    theme.setSwitchDuration(0);
    desktop.setDark(false);
    EXPECT_EQ(theme.colors(), VeskoColors::light());

    theme.setMode(ThemeMode::dark);
    desktop.setDark(false);
    EXPECT_EQ(theme.colors(), VeskoColors::dark()) << "an explicit mode ignores the desktop";
}

// Choosing an explicit mode, at construction or later, must not start following the desktop; the
// first switch to the system mode does.
TEST(ThemeTest, TheDesktopIsFollowedOnlyOnceTheSystemModeIsPicked) {
    FakeSystemAppearance desktop;
    ThemeController theme(&desktop, ThemeMode::light);
    theme.setMode(ThemeMode::dark, false);
    EXPECT_FALSE(desktop.followed);
    theme.setMode(ThemeMode::system, false);
    EXPECT_TRUE(desktop.followed);
}

TEST(ThemeTest, ToolTipsWaitEightHundredMilliseconds) {
    ThemeController theme(nullptr);
    VeskoStyle::install(&theme);
    EXPECT_EQ(QApplication::style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay), 800);
}

TEST(ThemeTest, ModeNamesRoundTripAndUnknownNamesAreRejected) {
    for (const auto mode : {ThemeMode::system, ThemeMode::light, ThemeMode::dark}) {
        EXPECT_EQ(themeModeFromName(themeModeName(mode)), mode);
    }
    // Names are matched by exact case, and an unknown one gives no value instead of a default, so
    // the caller has to choose the fallback.
    EXPECT_EQ(themeModeFromName(QStringLiteral("Dark")), std::nullopt);
}

} // namespace
} // namespace vesko
