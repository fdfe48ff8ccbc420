/*
 * Checks how a theme controller moves the application between light and dark, by an animated
 * switch or at once, and when it follows the desktop's setting. The controller works on
 * application-wide state, so the results are read back through the palette, style sheet and style
 * as well as from the controller.
 */
#include "kit_window.h"
#include "tests/support/fake_platform.h"
#include "vesko_desktop/platform/system_appearance.h"
#include "vesko_desktop/theme.h"

#include <QApplication>
#include <QStyle>
#include <QTest>
#include <gtest/gtest.h>

namespace vesko {
namespace {

using testing::FakeSystemAppearance;

TEST(ThemeTest, SwitchingAnimatesToTheOtherThemeAndAppliesItsPalette) {
    ThemeController theme(nullptr);
    EXPECT_EQ(VeskoColors::of(nullptr), VeskoColors::light());
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), VeskoColors::light().surface);

    theme.setMode(ThemeMode::dark);
    EXPECT_EQ(theme.brightness(), Brightness::dark);
    EXPECT_NE(theme.colors(), VeskoColors::dark()) << "the switch takes time";
    bool sawBlend = false;
    // The predicate runs again and again while events are processed: it samples the surface for a
    // colour that is neither light nor dark, and ends the wait once the dark set is reached.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const QColor surface = theme.colors().surface;
            sawBlend |= surface != VeskoColors::light().surface && surface != VeskoColors::dark().surface;
            return theme.colors() == VeskoColors::dark();
        },
        2000));
    EXPECT_TRUE(sawBlend);
    EXPECT_EQ(VeskoColors::of(nullptr), VeskoColors::dark());
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), VeskoColors::dark().surface);
    EXPECT_EQ(qApp->styleSheet(), VeskoTheme::dark().styleSheet);
}

TEST(ThemeTest, SystemModeFollowsTheDesktop) {
    FakeSystemAppearance desktop;
    desktop.dark = true;
    // A controller created over a dark desktop is dark at once, without an animation from light.
    ThemeController theme(&desktop, ThemeMode::system);
    EXPECT_EQ(theme.colors(), VeskoColors::dark());

    // With no switch time the new colours must be in place when setDark returns, so no wait is
    // needed.
    theme.setSwitchDuration(0);
    desktop.setDark(false);
    EXPECT_EQ(theme.colors(), VeskoColors::light());

    theme.setMode(ThemeMode::dark);
    desktop.setDark(false);
    EXPECT_EQ(theme.colors(), VeskoColors::dark()) << "an explicit mode ignores the desktop";
}

TEST(ThemeTest, ToolTipsWaitEightHundredMilliseconds) {
    ThemeController theme(nullptr);
    EXPECT_EQ(QApplication::style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay), 800);
}

TEST(ThemeTest, ModeNamesRoundTripAndUnknownNamesAreRejected) {
    for (const auto mode : {ThemeMode::system, ThemeMode::light, ThemeMode::dark}) {
        EXPECT_EQ(themeModeFromName(themeModeName(mode)), mode);
    }
    EXPECT_EQ(themeModeFromName(QStringLiteral("Dark")), std::nullopt);
}

} // namespace
} // namespace vesko
