#pragma once

#include <QByteArray>
#include <QString>
#include <variant>

namespace vesko {

// The whole content of a regular file (or of a link to one) of at most `limit` bytes, or why it could
// not be had: missing, unreadable, larger than `limit`, or not a regular file at all. A FIFO or a
// device placed at the path is refused without waiting on it, which opening or reading it would do.
// The reason never quotes the file's content.
std::variant<QByteArray, QString> readSmallFile(const QString& path, qint64 limit);

} // namespace vesko
