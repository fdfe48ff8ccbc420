/*
 * Swaps Qt's message handler for one that stores messages, and puts the former one back at the
 * end. The handler is a plain function pointer, so `record` reaches the live object through
 * `g_capture`.
 */
#include "log_capture.h"

namespace vesko::testing {

namespace {

LogCapture* g_capture = nullptr;

} // namespace

LogCapture::LogCapture()
    : m_previous(qInstallMessageHandler(&LogCapture::record)) {
    g_capture = this;
}

LogCapture::~LogCapture() {
    // Cleared first, so a message arriving before the old handler is back is dropped, not stored
    // in a dying object.
    g_capture = nullptr;
    qInstallMessageHandler(m_previous);
}

QStringList LogCapture::linesStartingWith(const QString& prefix) const {
    QStringList found;
    for (const QString& line : m_lines) {
        if (line.startsWith(prefix)) {
            found.append(line);
        }
    }
    return found;
}

void LogCapture::record(QtMsgType, const QMessageLogContext&, const QString& message) {
    if (g_capture != nullptr) {
        g_capture->m_lines.append(message);
    }
}

} // namespace vesko::testing
