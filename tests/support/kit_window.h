#pragma once

#include "vesko_desktop/theme.h"
#include "vesko_desktop/ui/controls/keyboard_highlight.h"

#include <QImage>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

namespace vesko::testing {

// A shown, active top-level window with a vertical layout, for driving controls with real input.
class KitWindow : public QWidget {
public:
    KitWindow() {
        // Keyboard mode is the application's: a test that pressed Tab must not leave focus rings drawn
        // in the next one, which starts in pointer mode as the app does.
        KeyboardHighlight::instance()->setActive(false);
        setObjectName(QStringLiteral("kitWindow"));
        m_layout = new QVBoxLayout(this);
        resize(480, 360);
    }

    template <typename W>
    W* add(W* widget) {
        m_layout->addWidget(widget);
        return widget;
    }

    void showActive() {
        show();
        activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(this));
    }

    QVBoxLayout* column() const { return m_layout; }

private:
    QVBoxLayout* m_layout;
};

// The widget painted alone over a solid background, at the given device pixel ratio.
inline QImage renderOver(QWidget* widget, const QColor& background, qreal ratio = 1) {
    QImage image((QSizeF(widget->size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(background);
    widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// Whether the accent focus ring shows on the left edge of `widget` as painted in `canvas`: the widget itself
// unless a parent draws the ring, as around a scroll area.
inline bool focusRingShows(QWidget* widget, QWidget* canvas = nullptr) {
    canvas = canvas != nullptr ? canvas : widget;
    const QImage image = canvas->grab().toImage();
    const QPoint edge = widget->mapTo(canvas, QPoint(1, widget->height() / 2)) * image.devicePixelRatio();
    return image.pixelColor(edge).rgb() == VeskoColors::of(widget).accent.rgb();
}

} // namespace vesko::testing
