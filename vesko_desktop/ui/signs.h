/*
 * Declares two fixed-size painted signs whose colour role can change after construction while
 * their size cannot.
 */
#pragma once

#include "vesko_desktop/theme.h"

#include <QWidget>

namespace vesko {

// A filled status circle.
class Dot : public QWidget {
    Q_OBJECT

public:
    explicit Dot(ColorRole color = ColorRole::good, int diameter = 8, QWidget* parent = nullptr);

    void setColorRole(ColorRole color);

    // The widget is as large as the circle; with the fixed size policy set in the constructor,
    // layouts keep it at this size.
    QSize sizeHint() const override { return {m_diameter, m_diameter}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ColorRole m_color;
    int m_diameter;
};

// A filled warning triangle with an exclamation mark.
class Attention : public QWidget {
    Q_OBJECT

public:
    explicit Attention(ColorRole color = ColorRole::warning, int size = 13, QWidget* parent = nullptr);

    void setColorRole(ColorRole color);

    QSize sizeHint() const override { return {m_size, m_size}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ColorRole m_color;
    int m_size;
};

} // namespace vesko
