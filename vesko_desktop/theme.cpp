#include "theme.h"

#include "platform/system_appearance.h"
#include "quillfern_filters/enum_names.h"
#include "ui/controls/icons.h"
#include "ui/controls/keyboard_highlight.h"
#include "ui/controls/text_field.h"
#include "ui/controls/text_label.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QProxyStyle>
#include <QScrollBar>
#include <QStyleFactory>
#include <QStyleOption>
#include <QVariantAnimation>
#include <QWidget>
#include <array>

namespace vesko {

namespace {

ThemeController* g_current = nullptr;

QColor argb(QRgb value) {
    return QColor::fromRgba(value);
}

// Standard widgets keep the base style's look except for what the theme decides: the tooltip delay
// and slim scroll bars.
class VeskoStyle final : public QProxyStyle {
public:
    VeskoStyle()
        : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

    // Every widget is polished here once it is about to be shown or measured (one with a style sheet
    // through the sheet's style, which polishes with this one), so this is where the styled standard
    // widgets, Qt's own among them (tool tips, the context menus of text fields), take their part of
    // the style sheet.
    void polish(QWidget* widget) override {
        if (g_current != nullptr && g_current->styleStandardWidget(widget)) {
            return;
        }
        QProxyStyle::polish(widget);
    }
    using QProxyStyle::polish;

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* data) const override {
        switch (hint) {
        case SH_ToolTip_WakeUpDelay:
            return VeskoTheme::toolTipDelayMs;
        case SH_ToolTip_Mask:
            // A tool tip is a window of its own, which the sheet's radius cannot round: the window is
            // cut to the rounded shape instead.
            if (auto* mask = qstyleoption_cast<QStyleHintReturnMask*>(data);
                mask != nullptr && option != nullptr) {
                QPainterPath shape;
                shape.addRoundedRect(QRectF(option->rect), VeskoTheme::toolTipRadius,
                                     VeskoTheme::toolTipRadius);
                mask->region = QRegion(shape.toFillPolygon().toPolygon());
                return 1;
            }
            return QProxyStyle::styleHint(hint, option, widget, data);
        case SH_Menu_Scrollable:
            return 1;
        case SH_UnderlineShortcut:
            return 0;
        case SH_LineEdit_PasswordCharacter:
            return 0x2022; // "•"
        default:
            return QProxyStyle::styleHint(hint, option, widget, data);
        }
    }

    // Standard widgets draw their focus frame like the kit's controls: only in keyboard mode.
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        if (element == PE_FrameFocusRect) {
            if (!KeyboardHighlight::instance()->active()) {
                return;
            }
            QRect ring = option->rect;
            if (const auto* box = qobject_cast<const QCheckBox*>(widget)) {
                // Around the box rather than its text; the style sheet leaves room for it.
                QStyleOptionButton button;
                button.initFrom(box);
                ring =
                    box->style()->subElementRect(SE_CheckBoxIndicator, &button, box).adjusted(-3, -3, 3, 3);
            }
            if (widget) {
                ring = ring.intersected(widget->rect());
            }
            focusRing(*painter, widget, QRectF(ring), true, false, 6);
            return;
        }
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }

    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
        switch (metric) {
        case PM_ScrollBarExtent:
            return 6;
        case PM_ScrollBarSliderMin:
            return 24;
        case PM_TextCursorWidth:
            // The kit's text fields draw their caret in `accent`; Qt would draw it in the text colour.
            // Other text (a label selectable by keyboard) keeps Qt's caret.
            if (qobject_cast<const TextField*>(widget) != nullptr) {
                return 0;
            }
            return QProxyStyle::pixelMetric(metric, option, widget);
        default:
            return QProxyStyle::pixelMetric(metric, option, widget);
        }
    }

    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option,
                       const QWidget* widget) const override {
        // The menu bar's overflow button asks for these as it is made. The base style reads them from
        // image files, which loads every image-format plug-in of the system at start-up.
        if (icon == SP_ToolBarHorizontalExtensionButton || icon == SP_ToolBarVerticalExtensionButton) {
            const QColor color =
                (widget != nullptr ? widget->palette() : QApplication::palette()).color(QPalette::ButtonText);
            return tintedIcon(
                icon == SP_ToolBarHorizontalExtensionButton ? Icon::chevronRight : Icon::chevronDown, color);
        }
        return QProxyStyle::standardIcon(icon, option, widget);
    }
};

QString css(const QColor& color) {
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alpha());
}

QPalette paletteFor(const VeskoColors& c) {
    QPalette palette;
    const QColor selection = withOpacity(VeskoColors::brandOrange(), 0.24);
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const bool disabled = group == QPalette::Disabled;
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

std::array<QString, styledWidgetCount> styleSheetsFor(const VeskoColors& c) {
    std::array<QString, styledWidgetCount> sheets;
    const auto part = [&](StyledWidget kind) -> QString& { return sheets[static_cast<std::size_t>(kind)]; };
    const QString thumb = css(withOpacity(c.textTertiary, 0.6));
    const QString selection = css(withOpacity(VeskoColors::brandOrange(), 0.24));
    part(StyledWidget::toolTip) =
        QStringLiteral("QToolTip { background-color: %1; color: %2; border: none; border-radius: %3px;"
                       " padding: 1px 4px; font-size: 12px; }\n")
            .arg(css(c.inverse), css(c.onInverse))
            .arg(VeskoTheme::toolTipRadius);
    part(StyledWidget::menu) =
        QStringLiteral("QMenu { background-color: %1; border: 1px solid %2; border-radius: 8px;"
                       " padding: 4px 0px; }\n")
            .arg(css(c.surface), css(c.border)) +
        QStringLiteral("QMenu::item { color: %1; background: transparent; font-size: 13px;"
                       " height: 30px; padding: 0px 20px 0px 8px; }\n"
                       "QMenu::item:selected { background-color: %2; }\n"
                       "QMenu::item:disabled { color: %3; }\n"
                       "QMenu::icon { padding-left: 8px; }\n"
                       "QMenu::separator { height: 1px; background: %4; margin: 4px 0px; }\n")
            .arg(css(c.text), css(c.pressed), css(c.textTertiary), css(c.hairline));
    for (const auto& [orientation, extent, length] : std::array<std::array<QString, 3>, 2>{
             {{QStringLiteral("vertical"), QStringLiteral("width"), QStringLiteral("min-height")},
              {QStringLiteral("horizontal"), QStringLiteral("height"), QStringLiteral("min-width")}}}) {
        part(StyledWidget::scrollBar) +=
            QStringLiteral("QScrollBar:%1 { background: transparent; border: none; margin: 0px; %2: 6px; }\n"
                           "QScrollBar::handle:%1 { background: %4; border-radius: 3px; %3: 24px; }\n"
                           "QScrollBar::add-line:%1, QScrollBar::sub-line:%1 { border: none;"
                           " background: none; width: 0px; height: 0px; }\n"
                           "QScrollBar::add-page:%1, QScrollBar::sub-page:%1 { background: none; }\n")
                .arg(orientation, extent, length, thumb);
    }
    part(StyledWidget::lineEdit) =
        QStringLiteral("QLineEdit { background-color: %1; color: %2; border: 1px solid %3;"
                       " border-radius: 7px; padding: 0px 10px; min-height: 28px; font-size: 13px;"
                       " selection-background-color: %4; selection-color: %2; }\n"
                       "QLineEdit:focus { border-color: %5; }\n"
                       "QLineEdit:disabled { color: %6; }\n")
            .arg(css(c.surface), css(c.text), css(c.border), selection, css(c.accent), css(c.textTertiary)) +
        // The looks of the kit's text fields (TextField), keyed by their "fieldLook" property.
        QStringLiteral("QLineEdit[fieldLook=\"bare\"], QLineEdit[fieldLook=\"title\"] { border: none;"
                       " background: transparent; }\n"
                       "QLineEdit[fieldLook=\"bare\"] { padding: 0px 4px; min-height: 24px; }\n"
                       "QLineEdit[fieldLook=\"title\"] { padding: 0px; min-height: 0px; font-size: %1px;"
                       " font-weight: %2; }\n")
            .arg(textStyles::pageTitle.pixelSize)
            .arg(textStyles::pageTitle.weight);
    part(StyledWidget::checkBox) =
        QStringLiteral("QCheckBox { color: %1; font-size: 13px; spacing: 8px; padding: 3px; }\n"
                       "QCheckBox::indicator { width: 12px; height: 12px; border: 2px solid %2;"
                       " border-radius: 4px; background: transparent; }\n"
                       "QCheckBox::indicator:checked { background-color: %3; border-color: %3;"
                       " image: url(:/vesko/svg/check_box_mark.svg); }\n"
                       "QCheckBox::indicator:checked:disabled { background-color: %4; border-color: %4; }\n"
                       "QCheckBox::indicator:unchecked:disabled { border-color: %4; }\n")
            .arg(css(c.text), css(c.textSecondary), css(VeskoColors::brandOrange()), css(c.textTertiary));
    return sheets;
}

} // namespace

std::optional<StyledWidget> styledWidgetKind(const QWidget* widget) {
    if (widget->windowType() == Qt::ToolTip) {
        return StyledWidget::toolTip;
    }
    if (qobject_cast<const QMenu*>(widget) != nullptr) {
        return StyledWidget::menu;
    }
    if (qobject_cast<const QScrollBar*>(widget) != nullptr) {
        return StyledWidget::scrollBar;
    }
    if (qobject_cast<const QLineEdit*>(widget) != nullptr) {
        return StyledWidget::lineEdit;
    }
    if (qobject_cast<const QCheckBox*>(widget) != nullptr) {
        return StyledWidget::checkBox;
    }
    return std::nullopt;
}

QColor VeskoColors::brandOrange() {
    return argb(0xFFFF6115);
}

QColor VeskoColors::onBrand() {
    return argb(0xFF171717);
}

QColor VeskoColors::onBrandButton() {
    return argb(0xFFFFFFFF);
}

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

const VeskoColors& VeskoColors::of(const QWidget* widget) {
    Q_UNUSED(widget)
    if (g_current) {
        return g_current->colors();
    }
    return light();
}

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
    return text;
}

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

QColor mixColor(const QColor& from, const QColor& to, qreal t) {
    const auto channel = [t](int x, int y) { return qRound(x + (y - x) * t); };
    return QColor(channel(from.red(), to.red()), channel(from.green(), to.green()),
                  channel(from.blue(), to.blue()), channel(from.alpha(), to.alpha()));
}

QColor withOpacity(const QColor& color, qreal opacity) {
    QColor result = color;
    result.setAlphaF(static_cast<float>(qMin<qreal>(1, color.alphaF() * opacity)));
    return result;
}

QColor blendOver(const QColor& bottom, const QColor& top) {
    const qreal a = top.alphaF();
    const qreal b = bottom.alphaF() * (1 - a);
    const qreal alpha = a + b;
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

constexpr EnumNames themeModeNames(ThemeMode::light, {{ThemeMode::system, "system"},
                                                      {ThemeMode::light, "light"},
                                                      {ThemeMode::dark, "dark"}});

} // namespace

QString themeModeName(ThemeMode mode) {
    const std::string_view name = themeModeNames.name(mode);
    return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
}

std::optional<ThemeMode> themeModeFromName(const QString& name) {
    return themeModeNames.parse(name.toStdString());
}

VeskoTheme VeskoTheme::build(Brightness brightness, const VeskoColors& colors) {
    return VeskoTheme{
        .brightness = brightness,
        .colors = colors,
        .palette = paletteFor(colors),
        .styleSheets = styleSheetsFor(colors),
    };
}

const VeskoTheme& VeskoTheme::light() {
    static const VeskoTheme theme = build(Brightness::light, VeskoColors::light());
    return theme;
}

const VeskoTheme& VeskoTheme::dark() {
    static const VeskoTheme theme = build(Brightness::dark, VeskoColors::dark());
    return theme;
}

ThemeController::ThemeController(SystemAppearance* system, ThemeMode mode, QObject* parent)
    : QObject(parent)
    , m_system(system)
    , m_mode(mode) {
    g_current = this;
    QApplication::setStyle(new VeskoStyle);
    m_animation = new QVariantAnimation(this);
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        if (m_animation->state() != QAbstractAnimation::Running || !m_target) {
            return;
        }
        const qreal t = value.toReal();
        applyColors(VeskoColors::mix(m_from, m_target->colors, t));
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
            if (m_mode == ThemeMode::system) {
                resolve(true);
            }
        });
    }
    resolve(false);
}

ThemeController::~ThemeController() {
    if (g_current == this) {
        g_current = nullptr;
    }
}

ThemeController* ThemeController::current() {
    return g_current;
}

void ThemeController::setMode(ThemeMode mode, bool animate) {
    if (mode == m_mode) {
        return;
    }
    m_mode = mode;
    resolve(animate);
}

void ThemeController::setSwitchDuration(int milliseconds) {
    m_switchDurationMs = milliseconds;
}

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
    if (m_target == &target) {
        return;
    }
    m_target = &target;
    m_animation->stop();
    if (!animate || m_switchDurationMs <= 0) {
        // The palette first: polishing by the style sheet keeps the palette each widget has then.
        applyColors(target.colors);
        applyStyleSheet(target);
        return;
    }
    m_from = m_colors;
    m_animation->setDuration(m_switchDurationMs);
    m_animation->start();
}

void ThemeController::applyColors(const VeskoColors& colors) {
    if (colors == m_colors) {
        return;
    }
    m_colors = colors;
    QApplication::setPalette(paletteFor(colors));
    for (QWidget* window : QApplication::topLevelWidgets()) {
        window->update();
    }
    emit changed();
}

void ThemeController::applyStyleSheet(const VeskoTheme& theme) {
    if (m_styled == &theme) {
        return;
    }
    m_styled = &theme;
    restyleStandardWidgets();
}

void ThemeController::restyleStandardWidgets() const {
    // Widgets without their part yet take the sheet in force when they are polished (or shown).
    for (QWidget* widget : QApplication::allWidgets()) {
        if (!widget->styleSheet().isEmpty()) {
            // Setting the same text again polishes the widget again, with the palette now in force.
            giveStyleSheet(widget);
        }
    }
}

bool ThemeController::styleStandardWidget(QWidget* widget) {
    const auto kind = styledWidgetKind(widget);
    if (!kind || m_styled == nullptr || widget->styleSheet() == m_styled->styleSheetOf(*kind)) {
        return false;
    }
    // Polishing reaches every widget of a window as it is first shown, the hidden menus of the menu bar
    // and the hidden scroll bars of lists that fit among them. Those two take their part only once they
    // are about to appear, so that a window showing no styled widget never loads the sheet's machinery
    // (about 450 KB). A menu is sized after it announces itself; the style gives scroll bars the
    // sheet's extent and slider length meanwhile.
    if (!widget->isVisible()) {
        if (auto* menu = qobject_cast<QMenu*>(widget)) {
            // Polished again before its first show, it has one such connection more: one gives the part.
            connect(
                menu, &QMenu::aboutToShow, this,
                [this, menu] {
                    if (menu->styleSheet().isEmpty()) {
                        giveStyleSheet(menu);
                    }
                },
                Qt::SingleShotConnection);
            return false;
        }
        if (kind == StyledWidget::scrollBar) {
            widget->installEventFilter(this);
            return false;
        }
    }
    giveStyleSheet(widget);
    return true;
}

void ThemeController::giveStyleSheet(QWidget* widget) const {
    if (const auto kind = styledWidgetKind(widget); kind && m_styled != nullptr) {
        widget->setStyleSheet(m_styled->styleSheetOf(*kind));
    }
}

bool ThemeController::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Show) {
        watched->removeEventFilter(this);
        giveStyleSheet(static_cast<QWidget*>(watched));
    }
    return QObject::eventFilter(watched, event);
}

} // namespace vesko
