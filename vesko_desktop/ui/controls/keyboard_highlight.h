#pragma once

#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QWidget>

class QPainter;

namespace vesko {

// The application's focus-highlight mode: on after a key that moves focus (Tab, Backtab), off after a
// pointer press. Focus rings are drawn only while it is on. One tracker per application, created on
// first use.
class KeyboardHighlight : public QObject {
    Q_OBJECT

public:
    static KeyboardHighlight* instance();

    bool active() const { return m_active; }
    void setActive(bool active);

signals:
    void activeChanged(bool active);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit KeyboardHighlight(QObject* parent);

    bool m_active = false;
};

// Whether the target has keyboard focus while the highlight mode is on: what a control whose face is
// covered by a pop-up (a drop-down, a menu button) needs to draw its own focus ring. Repaints the target
// and emits focusedChanged on every change.
class FocusAware : public QObject {
    Q_OBJECT

public:
    explicit FocusAware(QWidget* target);

    bool focused() const { return m_focused; }

signals:
    void focusedChanged(bool focused);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void sync();

    QWidget* m_target;
    bool m_focused = false;
};

// The focus ring of a scrolling area, drawn over all it shows (content and scroll bar) while `target`,
// the area itself or the widget inside it that takes the keys, has keyboard focus in keyboard mode. A
// ring around the content would scroll out of sight with it. It takes no input and is not announced.
class ScrollFocusRing : public QWidget {
    Q_OBJECT

public:
    ScrollFocusRing(QWidget* area, QWidget* target, qreal radius = 6);

    bool shown() const { return m_focus && m_focus->focused(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Lives with the target, which may go first.
    QPointer<FocusAware> m_focus;
    qreal m_radius;
};

// The keyboard-focus decoration over a control's face: nothing unless `show`; else a 2-wide outline in
// `accent` drawn inside `rect`, as a circle or as a rectangle with the corner radius.
void focusRing(QPainter& painter, const QWidget* widget, const QRectF& rect, bool show, bool circle = false,
               qreal radius = 7);

} // namespace vesko
