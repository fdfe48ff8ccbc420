#pragma once

#include "vesko_desktop/theme.h"

#include <QPointer>
#include <QProxyStyle>
#include <QString>
#include <array>
#include <optional>

namespace vesko {

// The standard widgets that the style sheet draws, each by a part of the sheet of its own.
enum class StyledWidget { toolTip, menu, scrollBar, lineEdit, checkBox };
inline constexpr std::size_t styledWidgetCount = static_cast<std::size_t>(StyledWidget::checkBox) + 1;

// The kind of `widget` among the styled standard widgets, or none for every other widget: the kit's
// controls paint themselves.
std::optional<StyledWidget> styledWidgetKind(const QWidget* widget);

// The style sheet of one theme, in one part per kind of styled widget. Both themes' sheets come from the
// same text, so they differ only in their colours.
class StyleSheet {
public:
    static const StyleSheet& light();
    static const StyleSheet& dark();
    static const StyleSheet& of(Brightness brightness);

    const QString& part(StyledWidget kind) const { return m_parts[static_cast<std::size_t>(kind)]; }

private:
    explicit StyleSheet(const VeskoColors& colors);

    std::array<QString, styledWidgetCount> m_parts;
};

// The application's style: Fusion with the kit's tool-tip delay and shape, slim scroll bars, focus frames
// only in keyboard mode and icons of its own. It gives each styled standard widget its part of the style
// sheet of the theme in force as it polishes the widget, and again whenever the theme asks.
//
// The sheet is set on each styled standard widget, never on the application: an application-wide sheet
// would make Qt polish and cache style rules for every widget of the app, about 7 KB each, though it
// styles none of the kit's.
class VeskoStyle final : public QProxyStyle {
    Q_OBJECT

public:
    static constexpr int toolTipDelayMs = 800;
    static constexpr int toolTipRadius = 6;

    // Makes a style that follows `theme` (for as long as the theme lives) the application's style, before
    // the first window is shown, and draws the application's text unhinted: at the design's widths on
    // every platform, and without the per-glyph hinting passes the first screen would spend on every size.
    static void install(ThemeController* theme);

    void polish(QWidget* widget) override;
    using QProxyStyle::polish;
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* data) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override;
    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option, const QWidget* widget) const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit VeskoStyle(ThemeController* theme);

    bool styleStandardWidget(QWidget* widget);
    void restyleStandardWidgets() const;
    void giveStyleSheet(QWidget* widget) const;

    QPointer<ThemeController> m_theme;
};

} // namespace vesko
