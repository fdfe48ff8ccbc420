#pragma once

#include "pressable.h"

#include <functional>
#include <optional>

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
    // Draws the whole switch scaled down to fit a smaller box than the standard 44 × 30 (the sidebar's
    // 32 × 18), keeping it at the box's right edge.
    void setFittedSize(QSize box);

    QAccessible::Role accessibleRole() const override { return QAccessible::CheckBox; }
    std::optional<bool> accessibleChecked() const override { return m_value; }

    QSize sizeHint() const override { return m_fitted.value_or(QSize(44, 30)); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_value = false;
    std::optional<QSize> m_fitted;
    qreal m_position = 0; // 0 off … 1 on, animated
    std::function<void(bool)> m_onChanged;
    QVariantAnimation* m_animation;
};

} // namespace vesko
