#pragma once

#include <QColor>
#include <QObject>
#include <QPalette>
#include <QPointer>
#include <QString>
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

// One complete look: the colours and the palette. Both themes come from `build`, so they differ only in
// their colours.
struct VeskoTheme {
    Brightness brightness = Brightness::light;
    VeskoColors colors;
    QPalette palette;

    static constexpr int switchDurationMs = 200;

    static VeskoTheme build(Brightness brightness, const VeskoColors& colors);
    static const VeskoTheme& light();
    static const VeskoTheme& dark();
};

// Applies the theme of the chosen mode to the whole application and animates between themes.
// Create one, early, for the life of the app; `VeskoColors::of` reads it. While a switch runs, the
// palette and every custom-painted widget follow the blended colours; the style sheet of the standard
// widgets, which re-polishes the widgets it styles, is swapped once, halfway (the application's style
// gives the sheet, asked by `restyle`).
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

    // The theme whose style sheet the standard widgets wear: it follows a switch halfway through.
    Brightness styledBrightness() const;

signals:
    // After every change of the colours in force, including each step of a switch.
    void changed();
    // The styled standard widgets are to take their part of the style sheet again: the sheet in force
    // switched, or a switch ended (polishing copies the palette of that moment into each of them, so
    // they are polished once more with the final one).
    void restyle();

private:
    void resolve(bool animate);
    void applyColors(const VeskoColors& colors);
    void applyStyleSheet(const VeskoTheme& theme);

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
