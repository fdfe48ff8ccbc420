#pragma once

#include "vesko_desktop/ui/controls/icons.h"
#include "vesko_desktop/ui/controls/text_label.h"

#include <QLineEdit>
#include <functional>

class QAction;
class QTimer;

namespace vesko {

class FocusAware;

// How a text field is drawn. The theme's style sheet draws each look, keyed by the field's "fieldLook"
// property, so no field carries a style sheet of its own.
enum class FieldLook {
    boxed, // `surface` fill, 1 px `border` outline (`accent` while focused), radius 7, 30 high
    bare,  // no outline or fill, dense: text that can be edited in place inside a row
    title, // no outline or fill, the page-title text style: a name edited in a page header
};

// A single-line text field of the kit: a look, a hint shown while empty (also its accessible name),
// and optionally an icon before the text and small icon buttons after it. Icons are tinted
// `textSecondary` and follow the theme. The caret is drawn here, in `accent`: Qt draws its own in the
// text colour, so the style gives it no width.
// Without focus a text too long for the field shows its start.
class TextField : public QLineEdit {
    Q_OBJECT

public:
    explicit TextField(FieldLook look = FieldLook::boxed, const QString& hint = {},
                       QWidget* parent = nullptr);

    FieldLook look() const { return m_look; }

    void setLeadingIcon(Icon icon);
    // An icon button at the end of the field that runs the action (the tooltip is its accessible name).
    QAction* addTrailingButton(Icon icon, const QString& toolTip, std::function<void()> action);
    // Changes the icon of a trailing button (an eye that opens and closes).
    void setButtonIcon(QAction* button, Icon icon);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void tint();
    // Shows the caret at once and starts its blinking over.
    void wakeCaret();

    FieldLook m_look;
    QAction* m_leading = nullptr;
    std::vector<std::pair<QAction*, Icon>> m_icons;
    struct ButtonFace {
        QWidget* widget;
        FocusAware* focus;
        QAction* action;
    };
    // The tool buttons that show the trailing actions.
    std::vector<ButtonFace> m_buttonFaces;
    QTimer* m_blink;
    bool m_caretOn = false;
};

} // namespace vesko
