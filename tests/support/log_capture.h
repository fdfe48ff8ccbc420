#pragma once

#include <QStringList>
#include <QtGlobal>

namespace vesko::testing {

// Records every debug-log line written while it exists (one at a time), instead of printing it.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const QStringList& lines() const { return m_lines; }
    // Every line, joined by line ends.
    QString all() const { return m_lines.join(QLatin1Char('\n')); }
    // Lines that start with the prefix.
    QStringList linesStartingWith(const QString& prefix) const;

private:
    static void record(QtMsgType type, const QMessageLogContext& context, const QString& message);

    QStringList m_lines;
    QtMessageHandler m_previous;
};

} // namespace vesko::testing
