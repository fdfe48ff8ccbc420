#pragma once

#include "vesko_desktop/theme.h"

#include <QIcon>
#include <QWidget>
#include <vector>

class QPainter;

namespace vesko {

// The app's own icon drawings (assets/svg), tinted when painted.
enum class Icon {
    plus,
    globe,
    barChart,
    gear,
    lockOpen,
    lockClosed,
    lockFilled,
    chevronDown,
    chevronRight,
    chevronUpDown,
    ellipsis,
    trash,
    noEntry,
    check,
    warning,
    clear,
    exclamation,
    envelope,
    eye,
    eyeCrossed,
    document,
    close,
    arrowDown,
    systemUpdate,
};

// Every icon, in declaration order (for the gallery).
const std::vector<Icon>& allIcons();
QString iconName(Icon icon);

// Paints the icon filling `rect` (kept square, centred) in one colour, at the painter's resolution.
void paintIcon(QPainter& painter, Icon icon, const QRectF& rect, const QColor& color);

// The icon as a QIcon in one colour, for menus and standard widgets.
QIcon tintedIcon(Icon icon, const QColor& color, int size = 16);

// An icon as a widget, in a colour role so it follows the theme.
class IconView : public QWidget {
    Q_OBJECT

public:
    explicit IconView(Icon icon, int size = 16, ColorRole color = ColorRole::textSecondary,
                      QWidget* parent = nullptr);

    void setIcon(Icon icon);
    void setColorRole(ColorRole color);
    void setIconSize(int size);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Icon m_icon;
    int m_size;
    ColorRole m_color;
};

} // namespace vesko
