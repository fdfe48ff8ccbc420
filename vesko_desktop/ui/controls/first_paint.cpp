#include "first_paint.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace vesko {

namespace {

// Watches every paint event of the application until one lands on or inside its widget, its parent.
class FirstPaintWatcher : public QObject {
public:
    FirstPaintWatcher(QWidget* widget, QObject* context, std::function<void()> then)
        : QObject(widget)
        , m_widget(widget)
        , m_context(context)
        , m_then(std::move(then)) {
        QCoreApplication::instance()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && watched->isWidgetType() && m_then &&
            (watched == m_widget || m_widget->isAncestorOf(static_cast<QWidget*>(watched)))) {
            QCoreApplication::instance()->removeEventFilter(this);
            // Every widget of the frame paints before it is flushed; the next turn of the loop is after.
            if (m_context) {
                QTimer::singleShot(0, m_context, std::move(m_then));
            }
            m_then = nullptr;
            deleteLater();
        }
        return false;
    }

private:
    QWidget* m_widget;
    QPointer<QObject> m_context;
    std::function<void()> m_then;
};

} // namespace

void afterFirstPaint(QWidget* widget, QObject* context, std::function<void()> then) {
    new FirstPaintWatcher(widget, context, std::move(then));
}

} // namespace vesko
