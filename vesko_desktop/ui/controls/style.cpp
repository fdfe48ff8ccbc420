#include "style.h"

#include "icons.h"
#include "keyboard_highlight.h"
#include "text_field.h"
#include "text_label.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QFont>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QStyleFactory>
#include <QStyleOption>
#include <QWidget>

namespace vesko {

namespace {

QString css(const QColor& color) {
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alpha());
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

const StyleSheet& StyleSheet::light() {
    static const StyleSheet sheet(VeskoColors::light());
    return sheet;
}

const StyleSheet& StyleSheet::dark() {
    static const StyleSheet sheet(VeskoColors::dark());
    return sheet;
}

const StyleSheet& StyleSheet::of(Brightness brightness) {
    return brightness == Brightness::dark ? dark() : light();
}

StyleSheet::StyleSheet(const VeskoColors& c) {
    const auto part = [&](StyledWidget kind) -> QString& { return m_parts[static_cast<std::size_t>(kind)]; };
    const QString thumb = css(withOpacity(c.textTertiary, 0.6));
    const QString selection = css(withOpacity(VeskoColors::brandOrange(), 0.24));
    part(StyledWidget::toolTip) =
        QStringLiteral("QToolTip { background-color: %1; color: %2; border: none; border-radius: %3px;"
                       " padding: 1px 4px; font-size: 12px; }\n")
            .arg(css(c.inverse), css(c.onInverse))
            .arg(VeskoStyle::toolTipRadius);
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
}

void VeskoStyle::install(ThemeController* theme) {
    QApplication::setStyle(new VeskoStyle(theme));
    QFont font = QApplication::font();
    font.setHintingPreference(QFont::PreferNoHinting);
    QApplication::setFont(font);
}

VeskoStyle::VeskoStyle(ThemeController* theme)
    : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
    , m_theme(theme) {
    connect(theme, &ThemeController::restyle, this, &VeskoStyle::restyleStandardWidgets);
}

// Every widget is polished here once it is about to be shown or measured (one with a style sheet through
// the sheet's style, which polishes with this one), so this is where the styled standard widgets, Qt's own
// among them (tool tips, the context menus of text fields), take their part of the style sheet.
void VeskoStyle::polish(QWidget* widget) {
    if (styleStandardWidget(widget)) {
        return;
    }
    QProxyStyle::polish(widget);
}

int VeskoStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                          QStyleHintReturn* data) const {
    switch (hint) {
    case SH_ToolTip_WakeUpDelay:
        return toolTipDelayMs;
    case SH_ToolTip_Mask:
        // A tool tip is a window of its own, which the sheet's radius cannot round: the window is cut to
        // the rounded shape instead.
        if (auto* mask = qstyleoption_cast<QStyleHintReturnMask*>(data);
            mask != nullptr && option != nullptr) {
            QPainterPath shape;
            shape.addRoundedRect(QRectF(option->rect), toolTipRadius, toolTipRadius);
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
void VeskoStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                               const QWidget* widget) const {
    if (element == PE_FrameFocusRect) {
        if (!KeyboardHighlight::instance()->active()) {
            return;
        }
        QRect ring = option->rect;
        if (const auto* box = qobject_cast<const QCheckBox*>(widget)) {
            // Around the box rather than its text; the style sheet leaves room for it.
            QStyleOptionButton button;
            button.initFrom(box);
            ring = box->style()->subElementRect(SE_CheckBoxIndicator, &button, box).adjusted(-3, -3, 3, 3);
        }
        if (widget) {
            ring = ring.intersected(widget->rect());
        }
        focusRing(*painter, widget, QRectF(ring), true, false, 6);
        return;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

int VeskoStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const {
    switch (metric) {
    case PM_ScrollBarExtent:
        return 6;
    case PM_ScrollBarSliderMin:
        return 24;
    case PM_TextCursorWidth:
        // The kit's text fields draw their caret in `accent`; Qt would draw it in the text colour. Other
        // text (a label selectable by keyboard) keeps Qt's caret.
        if (qobject_cast<const TextField*>(widget) != nullptr) {
            return 0;
        }
        return QProxyStyle::pixelMetric(metric, option, widget);
    default:
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

QIcon VeskoStyle::standardIcon(StandardPixmap icon, const QStyleOption* option, const QWidget* widget) const {
    // The menu bar's overflow button asks for these as it is made. The base style reads them from image
    // files, which loads every image-format plug-in of the system at start-up.
    if (icon == SP_ToolBarHorizontalExtensionButton || icon == SP_ToolBarVerticalExtensionButton) {
        const QColor color =
            (widget != nullptr ? widget->palette() : QApplication::palette()).color(QPalette::ButtonText);
        return tintedIcon(
            icon == SP_ToolBarHorizontalExtensionButton ? Icon::chevronRight : Icon::chevronDown, color);
    }
    return QProxyStyle::standardIcon(icon, option, widget);
}

void VeskoStyle::restyleStandardWidgets() const {
    // Widgets without their part yet take the sheet in force when they are polished (or shown).
    for (QWidget* widget : QApplication::allWidgets()) {
        if (!widget->styleSheet().isEmpty()) {
            // Setting the same text again polishes the widget again, with the palette now in force.
            giveStyleSheet(widget);
        }
    }
}

// Gives a styled standard widget its part of the style sheet in force, unless it has it already; true when
// it did, which polishes the widget again through the sheet. A hidden menu takes its part once it is about
// to show, a hidden scroll bar once it is shown.
bool VeskoStyle::styleStandardWidget(QWidget* widget) {
    const auto kind = styledWidgetKind(widget);
    if (!kind || m_theme == nullptr ||
        widget->styleSheet() == StyleSheet::of(m_theme->styledBrightness()).part(*kind)) {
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

void VeskoStyle::giveStyleSheet(QWidget* widget) const {
    if (const auto kind = styledWidgetKind(widget); kind && m_theme != nullptr) {
        widget->setStyleSheet(StyleSheet::of(m_theme->styledBrightness()).part(*kind));
    }
}

bool VeskoStyle::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Show && qobject_cast<QScrollBar*>(watched) != nullptr) {
        watched->removeEventFilter(this);
        giveStyleSheet(static_cast<QWidget*>(watched));
    }
    return QProxyStyle::eventFilter(watched, event);
}

} // namespace vesko
