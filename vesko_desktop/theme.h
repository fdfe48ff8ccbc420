#pragma once

#include <QColor>
#include <QObject>
#include <QPalette>
#include <QPointer>
#include <QString>
#include <array>
#include <optional>

class QVariantAnimation;
class QWidget;

namespace vesko {

class SystemAppearance;

// The colour roles every control and page paints with. Widgets keep a role, not a colour, so that a
// theme switch repaints them in the new colours.
enum class ColorRole {
    surface,
    sidebar,
    track,
    trackOff,
    segmentSelected,
    hairline,
    border,
    text,
    textSecondary,
    textTertiary,
    accent,
    inverse,
    onInverse,
    pressed,
    hover,
    scrim,
    good,
    warning,
    danger,
    brand,
    onBrand,
    onBrandButton,
};

struct VeskoColors {
    QColor surface;
    QColor sidebar;
    QColor track;
    QColor trackOff;
    QColor segmentSelected;
    QColor hairline;
    QColor border;
    QColor text;
    QColor textSecondary;
    QColor textTertiary;
    QColor accent;
    QColor inverse;
    QColor onInverse;
    QColor pressed;
    QColor hover;
    QColor scrim;
    QColor good;
    QColor warning;
    QColor danger;

    // The fixed brand orange of both themes: switch tracks when on, selected check boxes, selection.
    static QColor brandOrange();
    // What sits on the brand orange: switch thumbs when on, check marks.
    static QColor onBrand();
    // The label and spinner of a brand-orange button: white in both themes.
    static QColor onBrandButton();

    static const VeskoColors& light();
    static const VeskoColors& dark();

    // The colours in force for the widget: the current theme's, mid-switch the blend between the two.
    // Light when the app has no theme controller (a lone widget under test).
    static const VeskoColors& of(const QWidget* widget);

    QColor role(ColorRole role) const;

    // True for a dark surface: the dark theme, or a switch past its middle towards it.
    bool isDark() const { return surface.lightness() < 128; }

    // Each role linearly blended from `from` (t = 0) to `to` (t = 1), alpha included.
    static VeskoColors mix(const VeskoColors& from, const VeskoColors& to, qreal t);

    bool operator==(const VeskoColors&) const = default;
};

// Each channel, alpha included, linearly from `from` (t = 0) to `to` (t = 1).
QColor mixColor(const QColor& from, const QColor& to, qreal t);
// `color` with its alpha multiplied by `opacity` (capped at opaque).
QColor withOpacity(const QColor& color, qreal opacity);
// `top` alpha-blended over the opaque-or-not `bottom`.
QColor blendOver(const QColor& bottom, const QColor& top);

enum class Brightness { light, dark };

// The appearance the user picks; system follows the desktop's light or dark setting.
enum class ThemeMode { system, light, dark };

QString themeModeName(ThemeMode mode);
std::optional<ThemeMode> themeModeFromName(const QString& name);

// The standard widgets that the theme's style sheet draws, each by a part of the sheet of its own.
enum class StyledWidget { toolTip, menu, scrollBar, lineEdit, checkBox };
inline constexpr std::size_t styledWidgetCount = static_cast<std::size_t>(StyledWidget::checkBox) + 1;

// The kind of `widget` among the styled standard widgets, or none for every other widget: the kit's
// controls paint themselves.
std::optional<StyledWidget> styledWidgetKind(const QWidget* widget);

// One complete look: the colours, the palette and the style sheet of the standard widgets the app
// uses. Both themes come from `build`, so they differ only in their colours.
struct VeskoTheme {
    Brightness brightness = Brightness::light;
    VeskoColors colors;
    QPalette palette;
    // The style sheet, in one part per kind of styled widget.
    std::array<QString, styledWidgetCount> styleSheets;

    const QString& styleSheetOf(StyledWidget kind) const {
        return styleSheets[static_cast<std::size_t>(kind)];
    }

    static constexpr int toolTipDelayMs = 800;
    static constexpr int toolTipRadius = 6;
    static constexpr int switchDurationMs = 200;

    static VeskoTheme build(Brightness brightness, const VeskoColors& colors);
    static const VeskoTheme& light();
    static const VeskoTheme& dark();
};

// Applies the theme of the chosen mode to the whole application and animates between themes.
// Create one, early, for the life of the app; `VeskoColors::of` reads it. While a switch runs, the
// palette and every custom-painted widget follow the blended colours; the style sheet, which
// re-polishes the widgets it styles, is swapped once, halfway.
//
// The style sheet is set on each styled standard widget as it is polished, never on the application
// (so the controller must exist before the first window is shown):
// an application-wide sheet would make Qt polish and cache style rules for every widget of the app,
// about 7 KB each, though it styles none of the kit's.
class ThemeController : public QObject {
    Q_OBJECT

public:
    // `system` may be null; the system mode then resolves to light. Applies `mode` at once.
    explicit ThemeController(SystemAppearance* system, ThemeMode mode = ThemeMode::light,
                             QObject* parent = nullptr);
    ~ThemeController() override;

    static ThemeController* current();

    ThemeMode mode() const { return m_mode; }
    // The brightness the mode resolves to now.
    Brightness brightness() const { return m_brightness; }
    const VeskoColors& colors() const { return m_colors; }

    // Switches to the mode's theme, animated unless `animate` is false. Same mode: nothing happens.
    void setMode(ThemeMode mode, bool animate = true);

    void setSwitchDuration(int milliseconds);

    // Gives a styled standard widget its part of the style sheet in force, unless it has it already;
    // true when it did, which polishes the widget again through the sheet. The app's style calls it
    // as it polishes a widget. A hidden menu takes its part once it is about to show, a hidden scroll
    // bar once it is shown.
    bool styleStandardWidget(QWidget* widget);

signals:
    // After every change of the colours in force, including each step of a switch.
    void changed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void resolve(bool animate);
    void applyColors(const VeskoColors& colors);
    void applyStyleSheet(const VeskoTheme& theme);
    void restyleStandardWidgets() const;
    void giveStyleSheet(QWidget* widget) const;

    QPointer<SystemAppearance> m_system;
    ThemeMode m_mode;
    Brightness m_brightness = Brightness::light;
    VeskoColors m_colors;
    VeskoColors m_from;
    const VeskoTheme* m_target = nullptr;
    const VeskoTheme* m_styled = nullptr;
    QVariantAnimation* m_animation = nullptr;
    int m_switchDurationMs = VeskoTheme::switchDurationMs;
};

} // namespace vesko
