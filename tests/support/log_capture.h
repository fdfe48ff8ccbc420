#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace vesko::testing {

// Collects every Qt log line written while it exists; one at a time.
class LogCapture {
public:
    LogCapture() {
        s_current = this;
        m_previous = qInstallMessageHandler(&LogCapture::handle);
    }
    ~LogCapture() {
        qInstallMessageHandler(m_previous);
        s_current = nullptr;
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const QStringList& lines() const { return m_lines; }
    QString all() const { return m_lines.join(QLatin1Char('\n')); }

private:
    static void handle(QtMsgType, const QMessageLogContext&, const QString& message) {
        if (s_current != nullptr) {
            s_current->m_lines.append(message);
        }
    }

    inline static LogCapture* s_current = nullptr;
    QtMessageHandler m_previous = nullptr;
    QStringList m_lines;
};

} // namespace vesko::testing
