#include "appearance_file.h"

#include "vesko_core/plain_file.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace vesko {

AppearanceFile::AppearanceFile(QString path)
    : m_path(std::move(path)) {}

ThemeMode AppearanceFile::read() const {
    // A few bytes are all a valid file holds; a larger one is not an appearance.
    const FileRead content = readPlainFile(QFile::encodeName(m_path).toStdString(), 64, LinkPolicy::follow);
    if (!content.bytes) {
        return ThemeMode::light;
    }
    return themeModeFromName(QString::fromStdString(*content.bytes).trimmed()).value_or(ThemeMode::light);
}

bool AppearanceFile::write(ThemeMode mode) const {
    const auto fail = [](const QString& error) {
        qWarning().noquote() << "Could not save desktop appearance:" << error;
        return false;
    };
    const QString directory = QFileInfo(m_path).absolutePath();
    if (!QDir().mkpath(directory)) {
        return fail(QStringLiteral("cannot create the directory %1").arg(directory));
    }
    if (const auto error = writeFileAtomically(QFile::encodeName(m_path).toStdString(),
                                               themeModeName(mode).toStdString(), 0644)) {
        return fail(QString::fromStdString(*error));
    }
    return true;
}

} // namespace vesko
