#pragma once

#include "vesko_desktop/theme.h"

#include <QWidget>

class QTimer;

namespace vesko {

// The spinning activity indicator: twelve ticks around the centre, the brightest one stepping round
// once a second. Its size is twice the radius. It animates only while on screen.
class Spinner : public QWidget {
    Q_OBJECT

public:
    explicit Spinner(int radius = 10, ColorRole color = ColorRole::textSecondary, QWidget* parent = nullptr);

    void setColorRole(ColorRole color);

    // Whether the animation runs: only while the spinner is shown.
    bool isSpinning() const;

    QSize sizeHint() const override { return {2 * m_radius, 2 * m_radius}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    static constexpr int tickCount = 12;

    int m_radius;
    ColorRole m_color;
    int m_step = 0;
    QTimer* m_timer;
};

} // namespace vesko
