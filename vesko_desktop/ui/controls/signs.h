#pragma once

#include "vesko_desktop/theme.h"

#include <QWidget>

namespace vesko {

// A small fixed-size graphic in one colour role; subclasses draw the shape.
class Sign : public QWidget {
    Q_OBJECT

public:
    void setColorRole(ColorRole color);

    QSize sizeHint() const override { return {m_side, m_side}; }

protected:
    Sign(ColorRole color, int side, QWidget* parent);

    QColor color() const;
    int side() const { return m_side; }

private:
    ColorRole m_color;
    int m_side;
};

// A filled status circle.
class Dot : public Sign {
    Q_OBJECT

public:
    explicit Dot(ColorRole color = ColorRole::good, int diameter = 8, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A filled warning triangle with an exclamation mark.
class Attention : public Sign {
    Q_OBJECT

public:
    explicit Attention(ColorRole color = ColorRole::warning, int size = 13, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace vesko
