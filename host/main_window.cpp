#include "main_window.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QWidget>
#include <cstdio>

namespace vesko {

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent) {
    setObjectName(QStringLiteral("mainWindow"));
    setWindowTitle(QStringLiteral("Vesko"));
    resize(startSize);
    setMinimumSize(minimumContentSize);
}

void MainWindow::centre() {
    const QScreen* screen = this->screen() != nullptr ? this->screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        return;
    }
    setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(), screen->availableGeometry()));
}

void MainWindow::reportFrames() {
    m_reporting = true;
    // The pages cover the window itself, so a frame is painted by whichever widgets of the window get one.
    QCoreApplication::instance()->installEventFilter(this);
}

namespace {

// Whether `widget` is the widget named `name` or lies inside it. Qt gives no paint event to a widget its
// opaque children cover whole, so a frame holds a screen when anything of it is painted.
bool isWithin(const QWidget* widget, QLatin1String name) {
    for (; widget != nullptr; widget = widget->parentWidget()) {
        if (widget->objectName() == name) {
            return true;
        }
    }
    return false;
}

// A line to write once the frame being painted has gone out.
class FrameReport : public QEvent {
public:
    explicit FrameReport(const char* line)
        : QEvent(kind())
        , line(line) {}

    static QEvent::Type kind() {
        static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
        return type;
    }

    const char* line;
};

// Right after the frame being painted now: the frame goes out before the event loop takes its next
// posted event, and the report goes ahead of other work queued while the frame was painted.
void reportAfterFrame(QObject* receiver, const char* line) {
    QCoreApplication::postEvent(receiver, new FrameReport(line), Qt::HighEventPriority);
}

} // namespace

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    const auto* widget = qobject_cast<QWidget*>(watched);
    if (event->type() == QEvent::Paint && m_reporting && widget != nullptr && widget->window() == this) {
        if (!m_firstFrameReported) {
            m_firstFrameReported = true;
            reportAfterFrame(this, "first frame\n");
        }
        if (!m_shellFrameReported && isWithin(widget, QLatin1String("shell"))) {
            m_shellFrameReported = true;
            reportAfterFrame(this, "shell frame\n");
        }
        if (isWithin(widget, QLatin1String("profilePage"))) {
            m_reporting = false;
            QCoreApplication::instance()->removeEventFilter(this);
            reportAfterFrame(this, "content frame\n");
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::customEvent(QEvent* event) {
    if (event->type() == FrameReport::kind()) {
        std::fputs(static_cast<FrameReport*>(event)->line, stdout);
        std::fflush(stdout);
        return;
    }
    QMainWindow::customEvent(event);
}

} // namespace vesko
