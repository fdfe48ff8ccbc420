// The floor of the process benchmarks: the least a Qt Widgets program does to show a window of the app's
// size. It writes "first frame" to standard output after its first paint, as vesko does when asked.
// With "--text" the window shows one line of text, so that it also pays for the font system, as every
// window with words in it does.

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QTimer>
#include <QWidget>
#include <cstdio>

namespace {

class EmptyWindow : public QWidget {
protected:
    bool event(QEvent* event) override {
        const bool handled = QWidget::event(event);
        if (event->type() == QEvent::Paint && !m_reported) {
            m_reported = true;
            QTimer::singleShot(0, this, [] {
                std::fputs("first frame\n", stdout);
                std::fflush(stdout);
            });
        }
        return handled;
    }

private:
    bool m_reported = false;
};

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    EmptyWindow window;
    window.resize(1040, 720);
    if (QApplication::arguments().contains(QStringLiteral("--text"))) {
        (new QLabel(QStringLiteral("Vesko"), &window))->move(20, 20);
    }
    window.show();
    return QApplication::exec();
}
