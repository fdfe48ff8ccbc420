#include "main_window.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStyle>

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

} // namespace vesko
