/*
 * Makes the parent folders and hands the bytes to the core library's writer, passing back the
 * reason of whichever step fails first.
 */
#include "save_file.h"

#include "vesko_core/plain_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace vesko {

std::optional<QString> saveFileAtomically(const QString& path, std::string_view bytes, mode_t mode) {
    const QString directory = QFileInfo(path).absolutePath();
    // mkpath() also succeeds when the directory already exists.
    if (!QDir().mkpath(directory)) {
        return QStringLiteral("cannot create the directory %1").arg(directory);
    }
    if (const auto error = writeFileAtomically(QFile::encodeName(path).toStdString(), bytes, mode)) {
        return QString::fromStdString(*error);
    }
    return std::nullopt;
}

} // namespace vesko
