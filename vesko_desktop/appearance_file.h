#pragma once

#include "vesko_desktop/theme.h"

#include <QString>

namespace vesko {

// The appearance the user picked, kept as the bare name of the mode ("system", "light" or "dark", no
// line end) in one small file of the data directory.
class AppearanceFile {
public:
    explicit AppearanceFile(QString path);

    const QString& path() const { return m_path; }

    // The mode whose name equals the file's trimmed text; light when the file is missing, unreadable or
    // holds anything else (names are exact: "Dark" is light).
    ThemeMode read() const;

    // Creates the directory as needed and replaces the file atomically. A failure is logged as
    // "Could not save desktop appearance: …" and returns false; the caller keeps the mode for this run.
    bool write(ThemeMode mode) const;

private:
    QString m_path;
};

} // namespace vesko
