#pragma once

#include <QObject>

class QAction;
class QWidget;

namespace vesko {

// The commands of the main window that hold on every screen, signed in or not: Quit (Ctrl+Q) and Toggle
// Full Screen (Ctrl+Shift+F and F11 on Linux, the platform's keys on macOS). Their shortcuts hold
// wherever the focus is in the window, also when nothing has it; the shell's menus show the same
// actions. Leaving full screen returns the window to the state and size it had before.
//
// Reached by objectName: "quitAction", "fullScreenAction".
class WindowCommands : public QObject {
    Q_OBJECT

public:
    // The shortcuts hold while `screen` is in the active window.
    explicit WindowCommands(QWidget* screen);

    QAction* quit() const { return m_quit; }
    QAction* fullScreen() const { return m_fullScreen; }

private:
    QWidget* m_screen;
    QAction* m_quit;
    QAction* m_fullScreen;
};

} // namespace vesko
