#include "appearance_file.h"

#include "vesko_core/plain_file.h"
#include "vesko_desktop/platform/save_file.h"

#include <QDebug>
#include <QFile>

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
    if (const auto error = saveFileAtomically(m_path, themeModeName(mode).toStdString(), 0644)) {
        qWarning().noquote() << "Could not save desktop appearance:" << *error;
        return false;
    }
    return true;
}

} // namespace vesko
