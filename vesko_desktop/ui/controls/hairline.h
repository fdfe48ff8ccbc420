#pragma once

#include <QWidget>

namespace vesko {

// A 0.5-wide `hairline` line in a 1-pixel slot: a horizontal divider filling its width, or a vertical
// separator of the given length.
class Hairline : public QWidget {
    Q_OBJECT

public:
    explicit Hairline(Qt::Orientation orientation, int length = 16, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Qt::Orientation m_orientation;
};

} // namespace vesko
