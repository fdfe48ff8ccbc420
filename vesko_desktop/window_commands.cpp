#include "window_commands.h"

#include <QAction>
#include <QCoreApplication>
#include <QKeySequence>
#include <QWidget>

namespace vesko {

namespace {

QList<QKeySequence> fullScreenKeys() {
#ifdef Q_OS_MACOS
    return QKeySequence::keyBindings(QKeySequence::FullScreen);
#else
    // Qt's generic X11 bindings have none; the first one is the one the menu shows.
    return {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F), QKeySequence(Qt::Key_F11)};
#endif
}

} // namespace

WindowCommands::WindowCommands(QWidget* screen)
    : QObject(screen)
    , m_screen(screen)
    , m_quit(new QAction(QStringLiteral("Quit"), this))
    , m_fullScreen(new QAction(QStringLiteral("Toggle Full Screen"), this)) {
    m_quit->setObjectName(QStringLiteral("quitAction"));
    m_quit->setMenuRole(QAction::QuitRole);
    m_quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    // Quitting leaves the agent running; it is the app's window that goes. Queued, so the key press that
    // asked for it is over before the window is taken down.
    connect(m_quit, &QAction::triggered, qApp, &QCoreApplication::quit, Qt::QueuedConnection);

    m_fullScreen->setObjectName(QStringLiteral("fullScreenAction"));
    m_fullScreen->setMenuRole(QAction::NoRole);
    m_fullScreen->setShortcuts(fullScreenKeys());
    connect(m_fullScreen, &QAction::triggered, this, [this] {
        // Only the full-screen flag flips: a maximized window comes back maximized, a normal one at its
        // size before.
        QWidget* window = m_screen->window();
        window->setWindowState(window->windowState() ^ Qt::WindowFullScreen);
    });

    for (QAction* action : {m_quit, m_fullScreen}) {
        action->setShortcutContext(Qt::WindowShortcut);
        screen->addAction(action);
    }
}

} // namespace vesko
