#pragma once

#include "pressable.h"

#include <functional>
#include <optional>

class QPainter;
class QVariantAnimation;

namespace vesko {

// An on/off switch showing `value`; tapping it asks the change action for the opposite value (the
// owner then sets it). Without a change action it cannot be flipped.
class VSwitch : public Pressable {
    Q_OBJECT

public:
    explicit VSwitch(QWidget* parent = nullptr);

    bool value() const { return m_value; }
    void setValue(bool value);
    void setOnChanged(std::function<void(bool)> onChanged);
    void setAccessibleLabel(const QString& label);

    QAccessible::Role accessibleRole() const override { return QAccessible::CheckBox; }
    std::optional<bool> accessibleChecked() const override { return m_value; }

    QSize sizeHint() const override { return {44, 30}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_value = false;
    qreal m_position = 0; // 0 off … 1 on, animated
    std::function<void(bool)> m_onChanged;
    QVariantAnimation* m_animation;
};

// Draws a switch at `position` (0 off … 1 on) against the right edge of `box`, scaled down when the box is
// smaller than the track (the sidebar's 32 × 18). Lists that paint their rows use it too.
void paintSwitch(QPainter& painter, const QWidget* widget, const QRectF& box, qreal position,
                 const PressableState& face);

} // namespace vesko
