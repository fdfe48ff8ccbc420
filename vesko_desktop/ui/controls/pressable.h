#pragma once

#include <QAccessible>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

namespace vesko {

class FocusAware;

// What a pressable control's face is drawn from.
struct PressableState {
    bool hovered = false; // reported only while enabled
    bool focused = false; // keyboard focus during keyboard navigation
    bool pressed = false;
    bool enabled = false;

    bool operator==(const PressableState&) const = default;
};

// The interaction layer under every clickable control: hover, keyboard focus highlight and press,
// the tap and the keyboard's Space and Return mapped to the action, the cursor and the tooltip.
// Enabled exactly when it has an action: without one it is disabled (QWidget::setEnabled), so it takes
// no input, shows no hover or press, has the arrow cursor and is skipped by Tab. Subclasses paint their
// face from state(); used bare it is a container whose children draw themselves from stateChanged.
// Clicks do not move focus (Tab does), so pressing a button never takes focus from a text field.
class Pressable : public QWidget {
    Q_OBJECT

public:
    explicit Pressable(QWidget* parent = nullptr);
    ~Pressable() override;

    // An empty action disables the control. The action may delete this control.
    void setAction(std::function<void()> action);
    bool hasAction() const { return static_cast<bool>(m_action); }

    // The hover tooltip (shown after the theme's delay); empty for none. Controls that have no text of
    // their own (the icon button) are also named by it.
    void setToolTipText(const QString& text);

    PressableState state() const;

    // Runs the action as a tap would; nothing when disabled.
    void activate();

    // What assistive technology is told; subclasses refine these.
    virtual QAccessible::Role accessibleRole() const { return QAccessible::Button; }
    virtual std::optional<bool> accessibleChecked() const { return std::nullopt; }
    virtual QString accessibleText() const { return accessibleName(); }
    virtual QString accessibleValue() const { return {}; }

signals:
    void stateChanged(vesko::PressableState state);
    // Emitted before the action runs, for every tap and keyboard activation.
    void activated();

protected:
    // Subclasses hook here to start animations; the default does nothing. Repainting is already done.
    virtual void pressableStateChanged(const PressableState& state);
    void notifyAccessibleChecked();
    // Tells assistive technology to read the control's name again.
    void notifyAccessibleName();

    bool event(QEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void setHovering(bool hovering);
    void setPressedDown(bool pressed);
    void sync();

    std::function<void()> m_action;
    FocusAware* m_focus;
    QPointer<QWidget> m_focusLentTo; // where the focus waits while this control, which had it, cannot act
    bool m_hovering = false;
    bool m_pressedDown = false;
    bool m_pointerHeld = false;
    PressableState m_last;
};

} // namespace vesko
