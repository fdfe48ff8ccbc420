/*
 * Turns a signal into an ordinary event: the handler writes a byte to one end of a socket pair,
 * and a notifier on the other end quits the application from the event loop.
 */
#include "termination.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QtDebug>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

namespace vesko {

namespace {

// The signal handler may only write to a descriptor; the event loop reads the other end.
std::array<int, 2> g_wake{-1, -1};

extern "C" void onTerminationSignal(int) {
    // write() may change errno under the code the signal interrupted, so its value is put back
    // afterwards.
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(g_wake[0], &byte, 1);
    errno = saved;
}

} // namespace

void quitOnTerminationSignals(QObject* owner) {
    // A second call keeps the first socket pair and its owner.
    if (g_wake[0] >= 0) {
        return;
    }
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_wake.data()) != 0) {
        qWarning().noquote() << "Termination signals keep their default effect:" << std::strerror(errno);
        return;
    }
    auto* notifier = new QSocketNotifier(g_wake[1], QSocketNotifier::Read, owner);
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
        char byte = 0;
        [[maybe_unused]] const ssize_t read = ::read(g_wake[1], &byte, 1);
        QCoreApplication::quit();
    });
    // Installed last, so that a signal finds the socket pair open and the notifier in place.
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGTERM, SIGINT}) {
        ::sigaction(signal, &action, nullptr);
    }
}

} // namespace vesko
