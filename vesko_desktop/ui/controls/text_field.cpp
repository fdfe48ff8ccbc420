#include "text_field.h"

#include "accessibility.h"
#include "keyboard_highlight.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QTimer>
#include <algorithm>
#include <array>

namespace vesko {

namespace {

// The property values the style sheet's rules match, by `FieldLook`.
constexpr std::array<const char*, 3> lookNames{"boxed", "bare", "title"};

} // namespace

TextField::TextField(FieldLook look, const QString& hint, QWidget* parent)
    : QLineEdit(parent)
    , m_look(look)
    , m_blink(new QTimer(this)) {
    connect(m_blink, &QTimer::timeout, this, [this] {
        m_caretOn = !m_caretOn;
        update();
    });
    connect(this, &QLineEdit::cursorPositionChanged, this, &TextField::wakeCaret);
    connect(this, &QLineEdit::textChanged, this, &TextField::wakeCaret);
    // A text set from outside (a stored name) shows its start, as a label would; QLineEdit puts the
    // cursor, and so the view, at its end. Typed or pasted text leaves the field modified.
    connect(this, &QLineEdit::textChanged, this, [this] {
        if (!hasFocus() && !isModified()) {
            setCursorPosition(0);
        }
    });
    // Set before the first polish, so the style sheet's rule for the look applies from the start.
    setProperty("fieldLook", QString::fromLatin1(lookNames.at(static_cast<std::size_t>(look))));
    setFrame(look == FieldLook::boxed);
    setPlaceholderText(hint);
    setAccessibleName(hint);
    // The style sheet fixes the field's palette, so the theme's palette changes do not reach it.
    if (ThemeController* theme = ThemeController::current()) {
        connect(theme, &ThemeController::changed, this, &TextField::tint);
    }
    if (look == FieldLook::title) {
        // The style sheet sets size and weight; the spacing it cannot express comes from the font.
        QFont titleFont = font();
        titleFont.setLetterSpacing(QFont::AbsoluteSpacing, textStyles::pageTitle.letterSpacing);
        setFont(titleFont);
    }
}

void TextField::setLeadingIcon(Icon icon) {
    if (!m_leading) {
        m_leading = addAction(QIcon(), QLineEdit::LeadingPosition);
        m_icons.emplace_back(m_leading, icon);
        // The line edit shows an action as a tool button; this one only marks the field and does nothing.
        for (QObject* shown : m_leading->associatedObjects()) {
            if (shown != this && shown->isWidgetType()) {
                setKitAccessibleRole(static_cast<QWidget*>(shown), QAccessible::Graphic);
            }
        }
    }
    setButtonIcon(m_leading, icon);
}

QAction* TextField::addTrailingButton(Icon icon, const QString& toolTip, std::function<void()> action) {
    QAction* button = addAction(QIcon(), QLineEdit::TrailingPosition);
    button->setToolTip(toolTip);
    button->setText(toolTip);
    connect(button, &QAction::triggered, this, [action = std::move(action)] { action(); });
    m_icons.emplace_back(button, icon);
    // The line edit shows the action as a tool button that takes no focus; this one acts, so Tab reaches
    // it after the text, Space and Return press it, and it draws the kit's focus ring.
    for (QObject* shown : button->associatedObjects()) {
        if (shown != this && shown->isWidgetType()) {
            auto* face = static_cast<QWidget*>(shown);
            face->setFocusPolicy(Qt::TabFocus);
            m_buttonFaces.push_back({face, new FocusAware(face), button});
            face->installEventFilter(this);
        }
    }
    tint();
    return button;
}

bool TextField::eventFilter(QObject* watched, QEvent* event) {
    const auto face = std::find_if(m_buttonFaces.begin(), m_buttonFaces.end(),
                                   [watched](const ButtonFace& each) { return each.widget == watched; });
    if (face == m_buttonFaces.end()) {
        return QLineEdit::eventFilter(watched, event);
    }
    if (event->type() == QEvent::Paint) {
        // The button paints its icon first; the ring goes over it.
        static_cast<QObject*>(face->widget)->event(event);
        QPainter painter(face->widget);
        painter.setRenderHint(QPainter::Antialiasing);
        focusRing(painter, face->widget, QRectF(face->widget->rect()), face->focus->focused(), false, 4);
        return true;
    }
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            face->action->trigger();
            return true;
        }
    }
    return QLineEdit::eventFilter(watched, event);
}

void TextField::setButtonIcon(QAction* button, Icon icon) {
    const auto found = std::find_if(m_icons.begin(), m_icons.end(),
                                    [button](const auto& each) { return each.first == button; });
    if (found == m_icons.end()) {
        return;
    }
    found->second = icon;
    tint();
}

void TextField::tint() {
    const QColor color = VeskoColors::of(this).textSecondary;
    for (const auto& [action, icon] : m_icons) {
        action->setIcon(tintedIcon(icon, color));
    }
}

void TextField::paintEvent(QPaintEvent* event) {
    QLineEdit::paintEvent(event);
    if (!m_caretOn || !hasFocus() || isReadOnly()) {
        return;
    }
    // The line edit's cursor rectangle reaches 5 pixels left of the caret's position.
    const QRect around = cursorRect();
    QPainter painter(this);
    painter.fillRect(QRect(around.left() + 5, around.top(), 1, around.height() - 1),
                     VeskoColors::of(this).accent);
}

void TextField::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    wakeCaret();
}

void TextField::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    // Left for good (not for its context menu), the field shows the start of its text again.
    if (event->reason() != Qt::PopupFocusReason) {
        setCursorPosition(0);
    }
    m_blink->stop();
    m_caretOn = false;
    update();
}

void TextField::wakeCaret() {
    if (!hasFocus()) {
        return;
    }
    m_caretOn = true;
    const int flash = QApplication::cursorFlashTime();
    if (flash > 0) {
        m_blink->start(flash / 2);
    } else {
        m_blink->stop();
    }
    update();
}

} // namespace vesko
