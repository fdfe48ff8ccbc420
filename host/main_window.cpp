#include "main_window.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QTimer>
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

void MainWindow::reportFirstFrame() {
    m_reportFirstFrame = true;
    // The pages cover the window itself, so the first paint is whichever widget of the window gets one.
    QCoreApplication::instance()->installEventFilter(this);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    const auto* widget = qobject_cast<QWidget*>(watched);
    if (event->type() == QEvent::Paint && m_reportFirstFrame && widget != nullptr && widget->window() == this) {
        m_reportFirstFrame = false;
        QCoreApplication::instance()->removeEventFilter(this);
        // The children paint in the same frame; the line goes out once that frame is done.
        QTimer::singleShot(0, this, [] {
            std::fputs("first frame\n", stdout);
            std::fflush(stdout);
        });
    }
    return QMainWindow::eventFilter(watched, event);
}

} // namespace vesko
