#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <string>
#include <vector>

namespace vesko::agent {

// Which native-messaging manifest a browser reads.
enum class ManifestKind {
    none,     // no extension can reach the agent from it
    chromium, // "allowed_origins" with chrome-extension:// origins
    firefox,  // "allowed_extensions" with add-on ids
};

// One browser as the agent knows it on Linux.
struct BrowserDescription {
    std::string id; // the browser id the app knows
    std::string name;
    bool supported = false; // a Vesko extension exists for it
    // The programs its processes run, as /proc/PID/exe shows them once links are resolved.
    QStringList executables;
    // Files whose presence also means it is installed: wrapper scripts, Flatpak and Snap exports.
    QStringList launchers;
    ManifestKind manifestKind = ManifestKind::none;
    // Where it looks for native-messaging host manifests; empty when it reads none.
    QString nativeMessagingFolder;
};

using BrowserTable = std::vector<BrowserDescription>;

// The browsers of a Linux desktop. System paths are taken under `root` ("" for the real system), the
// per-user ones under `home`.
BrowserTable linuxBrowserTable(const QString& root, const QString& home);

// The canonical paths of the table's executables that exist, with the index of their browser.
QHash<QString, int> executableIndex(const BrowserTable& table);

} // namespace vesko::agent
