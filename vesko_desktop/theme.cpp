/*
 * Defines the light and dark colours, the arithmetic that blends them, and the controller that
 * moves the application between them. A mode change or a system change goes through resolve, which
 * picks one of the two shared themes and either applies it at once or starts an animation. Colours
 * and style sheet travel separately: applyColors sets the application palette and emits changed on
 * each differing blend, while applyStyleSheet emits restyle only when the theme differs from the
 * styled one. Widgets read the current colours through a global pointer to the latest controller.
 */
#include "theme.h"

#include "quillfern_filters/enum_names.h"
#include "vesko_desktop/platform/system_appearance.h"

#include <QApplication>
#include <QVariantAnimation>
#include <QWidget>

namespace vesko {

namespace {

// Set by each new controller and cleared by its destructor; it does not own the controller.
ThemeController* g_current = nullptr;

// Keeps the alpha byte, which the QColor constructor taking a QRgb ignores: 0x1A2B2B2B stays a
// translucent grey with alpha 26 instead of turning opaque.
QColor argb(QRgb value) {
    return QColor::fromRgba(value);
}

// Builds a whole palette from one colour set, which may be a blend in the middle of a switch. The
// translucent hover, hairline and border colours are flattened over the surface for the bevel
// roles, so those come out opaque wherever the surface is.
QPalette paletteFor(const VeskoColors& c) {
    QPalette palette;
    const QColor selection = withOpacity(VeskoColors::brandOrange(), 0.24);
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const bool disabled = group == QPalette::Disabled;
        // Only the three plain text roles dim when disabled; the other roles are the same in all
        // groups.
        const QColor text = disabled ? c.textTertiary : c.text;
        palette.setColor(group, QPalette::Window, c.surface);
        palette.setColor(group, QPalette::Base, c.surface);
        palette.setColor(group, QPalette::AlternateBase, c.sidebar);
        palette.setColor(group, QPalette::Button, c.surface);
        palette.setColor(group, QPalette::WindowText, text);
        palette.setColor(group, QPalette::Text, text);
        palette.setColor(group, QPalette::ButtonText, text);
        palette.setColor(group, QPalette::BrightText, c.onInverse);
        palette.setColor(group, QPalette::PlaceholderText, c.textTertiary);
        palette.setColor(group, QPalette::ToolTipBase, c.inverse);
        palette.setColor(group, QPalette::ToolTipText, c.onInverse);
        palette.setColor(group, QPalette::Highlight, selection);
        palette.setColor(group, QPalette::HighlightedText, c.text);
        palette.setColor(group, QPalette::Link, c.accent);
        palette.setColor(group, QPalette::LinkVisited, c.accent);
        palette.setColor(group, QPalette::Light, blendOver(c.surface, c.hover));
        palette.setColor(group, QPalette::Midlight, blendOver(c.surface, c.hairline));
        palette.setColor(group, QPalette::Mid, blendOver(c.surface, c.border));
        palette.setColor(group, QPalette::Dark, c.textTertiary);
        palette.setColor(group, QPalette::Shadow, c.scrim);
    }
    return palette;
}

} // namespace

QColor VeskoColors::brandOrange() {
    return argb(0xFFFF6115);
}

QColor VeskoColors::onBrand() {
    return argb(0xFF171717);
}

QColor VeskoColors::onBrandButton() {
    return argb(0xFFFFFFFF);
}

// Built on first use and shared from then on. The designated initialisers must follow the order in
// which the members are declared, so a new colour goes to the same position here, in dark() and in
// mix().
const VeskoColors& VeskoColors::light() {
    static const VeskoColors colors{
        .surface = argb(0xFFFFFCF4),
        .sidebar = argb(0xFFF6F2EC),
        .track = argb(0xFFECE6DB),
        .trackOff = argb(0xFFDDD6CA),
        .segmentSelected = argb(0xFFFFFCF4),
        .hairline = argb(0x1A2B2B2B),
        .border = argb(0x332B2B2B),
        .text = argb(0xFF171717),
        .textSecondary = argb(0xFF66625B),
        .textTertiary = argb(0xFF8C877F),
        .accent = argb(0xFFB5440B),
        .inverse = argb(0xFF171717),
        .onInverse = argb(0xFFFFFCF4),
        .pressed = argb(0xFFEDE7DC),
        .hover = argb(0x0D171717),
        .scrim = argb(0x29171717),
        .good = argb(0xFF2E9A57),
        .warning = argb(0xFFA87F00),
        .danger = argb(0xFFD23B2A),
    };
    return colors;
}

const VeskoColors& VeskoColors::dark() {
    static const VeskoColors colors{
        .surface = argb(0xFF171717),
        .sidebar = argb(0xFF1E1E1E),
        .track = argb(0xFF2B2B2B),
        .trackOff = argb(0xFF3A3A3A),
        .segmentSelected = argb(0xFF454545),
        .hairline = argb(0x1FF6F2EC),
        .border = argb(0x3DF6F2EC),
        .text = argb(0xFFF6F2EC),
        .textSecondary = argb(0xFFA8A39B),
        .textTertiary = argb(0xFF6E6A63),
        .accent = argb(0xFFFF8F5A),
        .inverse = argb(0xFFF6F2EC),
        .onInverse = argb(0xFF171717),
        .pressed = argb(0xFF2B2B2B),
        .hover = argb(0x12F6F2EC),
        .scrim = argb(0x8C0E0E0E),
        .good = argb(0xFF3BBF6E),
        .warning = argb(0xFFE8B530),
        .danger = argb(0xFFF2604F),
    };
    return colors;
}

// The widget plays no part in the choice: all widgets share the colours of the current controller,
// which are a blend while a switch runs. Without a controller the light set answers.
const VeskoColors& VeskoColors::of(const QWidget* widget) {
    Q_UNUSED(widget)
    if (g_current) {
        return g_current->colors();
    }
    return light();
}

// Maps a role to its member, so that code can store a role and look the colour up again after a
// theme change. The brand roles come from static functions and are therefore equal in both themes.
QColor VeskoColors::role(ColorRole role) const {
    switch (role) {
    case ColorRole::surface:
        return surface;
    case ColorRole::sidebar:
        return sidebar;
    case ColorRole::track:
        return track;
    case ColorRole::trackOff:
        return trackOff;
    case ColorRole::segmentSelected:
        return segmentSelected;
    case ColorRole::hairline:
        return hairline;
    case ColorRole::border:
        return border;
    case ColorRole::text:
        return text;
    case ColorRole::textSecondary:
        return textSecondary;
    case ColorRole::textTertiary:
        return textTertiary;
    case ColorRole::accent:
        return accent;
    case ColorRole::inverse:
        return inverse;
    case ColorRole::onInverse:
        return onInverse;
    case ColorRole::pressed:
        return pressed;
    case ColorRole::hover:
        return hover;
    case ColorRole::scrim:
        return scrim;
    case ColorRole::good:
        return good;
    case ColorRole::warning:
        return warning;
    case ColorRole::danger:
        return danger;
    case ColorRole::brand:
        return brandOrange();
    case ColorRole::onBrand:
        return onBrand();
    case ColorRole::onBrandButton:
        return onBrandButton();
    }
    // Reached only by a value that no case matches.
    return text;
}

// Gives `from` at t = 0 and `to` at t = 1. Each colour member has to be listed: one left out would
// hold its default value in every blended set, and so throughout a switch.
VeskoColors VeskoColors::mix(const VeskoColors& from, const VeskoColors& to, qreal t) {
    const auto lerp = [t](const QColor& a, const QColor& b) { return mixColor(a, b, t); };
    return VeskoColors{
        .surface = lerp(from.surface, to.surface),
        .sidebar = lerp(from.sidebar, to.sidebar),
        .track = lerp(from.track, to.track),
        .trackOff = lerp(from.trackOff, to.trackOff),
        .segmentSelected = lerp(from.segmentSelected, to.segmentSelected),
        .hairline = lerp(from.hairline, to.hairline),
        .border = lerp(from.border, to.border),
        .text = lerp(from.text, to.text),
        .textSecondary = lerp(from.textSecondary, to.textSecondary),
        .textTertiary = lerp(from.textTertiary, to.textTertiary),
        .accent = lerp(from.accent, to.accent),
        .inverse = lerp(from.inverse, to.inverse),
        .onInverse = lerp(from.onInverse, to.onInverse),
        .pressed = lerp(from.pressed, to.pressed),
        .hover = lerp(from.hover, to.hover),
        .scrim = lerp(from.scrim, to.scrim),
        .good = lerp(from.good, to.good),
        .warning = lerp(from.warning, to.warning),
        .danger = lerp(from.danger, to.danger),
    };
}

// Interpolates each 8-bit channel by itself, alpha included. Halfway from the light surface to the
// dark one, red goes from 255 to 23 and gives 139, and green from 252 to 23 gives 137.5, rounded
// to 138. A t outside 0 to 1 can leave the channel range.
QColor mixColor(const QColor& from, const QColor& to, qreal t) {
    const auto channel = [t](int x, int y) { return qRound(x + (y - x) * t); };
    return QColor(channel(from.red(), to.red()), channel(from.green(), to.green()),
                  channel(from.blue(), to.blue()), channel(from.alpha(), to.alpha()));
}

// Scales the alpha the colour already has instead of replacing it: a colour at 0.5 with opacity
// 0.5 ends at 0.25. The cap keeps an opacity above 1 from passing full alpha.
QColor withOpacity(const QColor& color, qreal opacity) {
    QColor result = color;
    result.setAlphaF(static_cast<float>(qMin<qreal>(1, color.alphaF() * opacity)));
    return result;
}

// Source-over compositing with straight alpha. The light border has alpha 51, or 0.2, so its red
// of 43 over the surface's 255 gives 43 * 0.2 + 255 * 0.8 = 212.6, and an opaque bottom keeps the
// result opaque.
QColor blendOver(const QColor& bottom, const QColor& top) {
    const qreal a = top.alphaF();
    const qreal b = bottom.alphaF() * (1 - a);
    const qreal alpha = a + b;
    // Two fully transparent colours would otherwise divide by zero below.
    if (alpha <= 0) {
        return QColor(0, 0, 0, 0);
    }
    const auto channel = [&](qreal x, qreal y) { return (y * a + x * b) / alpha; };
    return QColor::fromRgbF(static_cast<float>(channel(bottom.redF(), top.redF())),
                            static_cast<float>(channel(bottom.greenF(), top.greenF())),
                            static_cast<float>(channel(bottom.blueF(), top.blueF())),
                            static_cast<float>(alpha));
}

namespace {

// One table serves both directions, so a mode's name and its parsing cannot drift apart.
constexpr EnumNames themeModeNames(ThemeMode::light, {{ThemeMode::system, "system"},
                                                      {ThemeMode::light, "light"},
                                                      {ThemeMode::dark, "dark"}});

} // namespace

QString themeModeName(ThemeMode mode) {
    const std::string_view name = themeModeNames.name(mode);
    // The length is passed along because a string view need not end in a zero byte.
    return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
}

std::optional<ThemeMode> themeModeFromName(const QString& name) {
    return themeModeNames.parse(name.toStdString());
}

// The palette is computed from the same colours it is stored with, so the two always match in a
// built theme.
VeskoTheme VeskoTheme::build(Brightness brightness, const VeskoColors& colors) {
    return VeskoTheme{
        .brightness = brightness,
        .colors = colors,
        .palette = paletteFor(colors),
    };
}

// The controller tells themes apart by address, so this single shared instance has to be used; a
// copy with equal contents would count as another theme.
const VeskoTheme& VeskoTheme::light() {
    static const VeskoTheme theme = build(Brightness::light, VeskoColors::light());
    return theme;
}

const VeskoTheme& VeskoTheme::dark() {
    static const VeskoTheme theme = build(Brightness::dark, VeskoColors::dark());
    return theme;
}

// Wires the animation and the system signal first and resolves last, without animation, so the
// first colours and style are in place when the constructor returns. The system appearance may be
// null; the system mode then means light.
ThemeController::ThemeController(SystemAppearance* system, ThemeMode mode, QObject* parent)
    : QObject(parent)
    , m_system(system)
    , m_mode(mode) {
    g_current = this;
    m_animation = new QVariantAnimation(this);
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        // Values sent while the animation is not running, or before a target exists, would paint a
        // stray blend, so they are dropped.
        if (m_animation->state() != QAbstractAnimation::Running || !m_target) {
            return;
        }
        const qreal t = value.toReal();
        applyColors(VeskoColors::mix(m_from, m_target->colors, t));
        // True for every step of the second half, but applyStyleSheet ignores a theme already
        // styled, so the swap happens once.
        if (t >= 0.5) {
            applyStyleSheet(*m_target);
        }
    });
    connect(m_animation, &QVariantAnimation::finished, this, [this] {
        applyColors(m_target->colors);
        // Polishing copies the palette of that moment into every styled widget; the halfway swap copied a
        // blend, so those widgets are polished once more with the final palette.
        m_styled = nullptr;
        applyStyleSheet(*m_target);
    });
    if (m_system) {
        connect(m_system, &SystemAppearance::changed, this, [this] {
            // A fixed light or dark mode ignores changes of the system's preference.
            if (m_mode == ThemeMode::system) {
                resolve(true);
            }
        });
    }
    resolve(false);
}

ThemeController::~ThemeController() {
    // A newer controller may have taken the pointer over, and destroying the older one must not
    // clear it.
    if (g_current == this) {
        g_current = nullptr;
    }
}

ThemeController* ThemeController::current() {
    return g_current;
}

// Trails the target during an animated switch: going from light to dark, m_brightness is dark at
// once, while this stays light until the halfway swap. It falls back to m_brightness when no style
// has been applied.
Brightness ThemeController::styledBrightness() const {
    return m_styled != nullptr ? m_styled->brightness : m_brightness;
}

void ThemeController::setMode(ThemeMode mode, bool animate) {
    if (mode == m_mode) {
        return;
    }
    m_mode = mode;
    resolve(animate);
}

// Read when the next switch starts, so a running one keeps its pace; zero or less makes switches
// immediate.
void ThemeController::setSwitchDuration(int milliseconds) {
    m_switchDurationMs = milliseconds;
}

// Works out the brightness from mode and system, then heads for that theme. Safe to call
// repeatedly, since an unchanged target ends it early.
void ThemeController::resolve(bool animate) {
    Brightness brightness = Brightness::light;
    if (m_mode == ThemeMode::system && m_system) {
        m_system->follow();
    }
    if (m_mode == ThemeMode::dark || (m_mode == ThemeMode::system && m_system && m_system->prefersDark())) {
        brightness = Brightness::dark;
    }
    const VeskoTheme& target = brightness == Brightness::dark ? VeskoTheme::dark() : VeskoTheme::light();
    m_brightness = brightness;
    // Changing from light to system on a light desktop ends here, without a repaint; a switch
    // already running towards this theme also goes on undisturbed.
    if (m_target == &target) {
        return;
    }
    m_target = &target;
    // Stopping midway does not emit finished, so the closing step of the interrupted switch does
    // not run against the new target.
    m_animation->stop();
    if (!animate || m_switchDurationMs <= 0) {
        // The palette first: polishing by the style sheet keeps the palette each widget has then.
        applyColors(target.colors);
        applyStyleSheet(target);
        return;
    }
    // Starts from the colours now on screen, which may be a blend, so turning back in the middle
    // of a switch does not jump to a full theme first.
    m_from = m_colors;
    m_animation->setDuration(m_switchDurationMs);
    m_animation->start();
}

void ThemeController::applyColors(const VeskoColors& colors) {
    if (colors == m_colors) {
        return;
    }
    // Stored before the palette is set and the signal sent, so that whoever reacts to either reads
    // the new colours.
    m_colors = colors;
    QApplication::setPalette(paletteFor(colors));
    for (QWidget* window : QApplication::topLevelWidgets()) {
        // Asks for a repaint of each top-level window, for painting that takes its colours from
        // here instead of the palette.
        window->update();
    }
    emit changed();
}

void ThemeController::applyStyleSheet(const VeskoTheme& theme) {
    if (m_styled == &theme) {
        return;
    }
    // Recorded before the signal, so that a receiver asking styledBrightness gets the theme it is
    // about to style for.
    m_styled = &theme;
    emit restyle();
}

} // namespace vesko
