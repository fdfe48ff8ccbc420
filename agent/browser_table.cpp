/*
 * Holds the fixed list of Linux browsers and turns it into paths under a given root and home.
 * linuxBrowserTable only builds strings and looks at no file; executableIndex then checks the disk
 * and maps each program found to its browser's position in the table. Such an index is valid only
 * with the table it was made from, in the same order.
 */
#include "browser_table.h"

#include <QFileInfo>

namespace vesko::agent {

namespace {

// The table below fills these fields by position, so a change of their order has to be made in
// every row too.
struct Entry {
    const char* id;
    const char* name;
    bool supported;
    // These must be the programs themselves, not wrapper scripts, since they are compared with
    // what a running process shows. The "flatpak:" prefix isn't understood here, only among the
    // launchers.
    std::vector<const char*> executables;
    // Under the system root, or, starting with "~/", under the home directory.
    std::vector<const char*> launchers;
    ManifestKind manifestKind;
    // An empty string when there is none. It must not be null, because linuxBrowserTable reads its
    // first character.
    const char* nativeMessagingFolder; // under the home directory
};

// Flatpak exports its apps' launchers system-wide and per user.
constexpr const char* systemFlatpak = "/var/lib/flatpak/exports/bin/";
// The leading "~/" makes place put this under the home directory, and the closing slash lets an
// app id be appended directly.
constexpr const char* userFlatpak = "~/.local/share/flatpak/exports/bin/";

// Built on the first call and shared afterwards. The order of the rows becomes the order of the
// BrowserTable, and so the numbers in executableIndex.
const std::vector<Entry>& entries() {
    static const std::vector<Entry> table{
        {"chrome",
         "Google Chrome",
         true,
         {"/opt/google/chrome/chrome", "/opt/google/chrome-beta/chrome",
          "/opt/google/chrome-unstable/chrome"},
         {"/usr/bin/google-chrome", "/usr/bin/google-chrome-stable", "flatpak:com.google.Chrome"},
         ManifestKind::chromium,
         ".config/google-chrome/NativeMessagingHosts"},
        {"chromium",
         "Chromium",
         true,
         // Debian's /usr/bin/chromium is a shell script that runs the program under /usr/lib.
         {"/usr/lib/chromium/chromium", "/usr/lib/chromium-browser/chromium-browser",
          "/usr/lib64/chromium-browser/chromium-browser",
          "/snap/chromium/current/usr/lib/chromium-browser/chrome"},
         {"/usr/bin/chromium", "/usr/bin/chromium-browser", "/snap/bin/chromium",
          "flatpak:org.chromium.Chromium"},
         ManifestKind::chromium,
         ".config/chromium/NativeMessagingHosts"},
        {"brave",
         "Brave",
         true,
         {"/opt/brave.com/brave/brave", "/opt/brave.com/brave-beta/brave",
          "/opt/brave.com/brave-nightly/brave"},
         {"/usr/bin/brave-browser", "/usr/bin/brave-browser-stable", "/snap/bin/brave",
          "flatpak:com.brave.Browser"},
         ManifestKind::chromium,
         ".config/BraveSoftware/Brave-Browser/NativeMessagingHosts"},
        {"edge",
         "Microsoft Edge",
         true,
         {"/opt/microsoft/msedge/msedge", "/opt/microsoft/msedge-beta/msedge",
          "/opt/microsoft/msedge-dev/msedge"},
         {"/usr/bin/microsoft-edge", "/usr/bin/microsoft-edge-stable", "flatpak:com.microsoft.Edge"},
         ManifestKind::chromium,
         ".config/microsoft-edge/NativeMessagingHosts"},
        {"vivaldi",
         "Vivaldi",
         true,
         {"/opt/vivaldi/vivaldi-bin", "/opt/vivaldi-snapshot/vivaldi-bin"},
         {"/usr/bin/vivaldi", "/usr/bin/vivaldi-stable", "flatpak:com.vivaldi.Vivaldi"},
         ManifestKind::chromium,
         ".config/vivaldi/NativeMessagingHosts"},
        {"opera",
         "Opera",
         true,
         {"/usr/lib/x86_64-linux-gnu/opera/opera", "/usr/lib/opera/opera",
          "/snap/opera/current/usr/lib/x86_64-linux-gnu/opera/opera"},
         {"/usr/bin/opera", "/snap/bin/opera", "flatpak:com.opera.Opera"},
         ManifestKind::chromium,
         ".config/opera/NativeMessagingHosts"},
        {"firefox",
         "Firefox",
         true,
         {"/usr/lib/firefox-esr/firefox-esr", "/usr/lib/firefox/firefox", "/usr/lib64/firefox/firefox",
          "/opt/firefox/firefox", "/snap/firefox/current/usr/lib/firefox/firefox"},
         {"/usr/bin/firefox", "/usr/bin/firefox-esr", "/snap/bin/firefox", "flatpak:org.mozilla.firefox"},
         ManifestKind::firefox,
         ".mozilla/native-messaging-hosts"},
        {"epiphany",
         "GNOME Web",
         false,
         {"/usr/bin/epiphany-browser", "/usr/bin/epiphany"},
         {"flatpak:org.gnome.Epiphany"},
         ManifestKind::none,
         ""},
        {"falkon", "Falkon", false, {"/usr/bin/falkon"}, {"flatpak:org.kde.falkon"}, ManifestKind::none, ""},
        {"konqueror", "Konqueror", false, {"/usr/bin/konqueror"}, {}, ManifestKind::none, ""},
        // A Python program: its processes show the interpreter, so it is seen installed but not running.
        {"qutebrowser",
         "qutebrowser",
         false,
         {},
         {"/usr/bin/qutebrowser", "flatpak:org.qutebrowser.qutebrowser"},
         ManifestKind::none,
         ""},
    };
    return table;
}

} // namespace

// Both arguments are joined to text that starts with a slash, so they should not end in one. A
// root of "/tmp/r" gives "/tmp/r/usr/bin/opera", and an empty one leaves the system path as it is.
BrowserTable linuxBrowserTable(const QString& root, const QString& home) {
    const auto place = [&](const char* path) {
        const QString text = QString::fromUtf8(path);
        if (text.startsWith(QLatin1String("~/"))) {
            // Drops only the tilde and keeps the slash: with the home "/home/u", "~/.local"
            // becomes "/home/u/.local".
            return home + text.mid(1);
        }
        return root + text;
    };
    BrowserTable table;
    for (const Entry& entry : entries()) {
        BrowserDescription browser;
        browser.id = entry.id;
        browser.name = entry.name;
        browser.supported = entry.supported;
        for (const char* executable : entry.executables) {
            browser.executables.append(place(executable));
        }
        for (const char* launcher : entry.launchers) {
            const QString text = QString::fromUtf8(launcher);
            if (text.startsWith(QLatin1String("flatpak:"))) {
                // "flatpak:" is eight characters long, so "flatpak:org.kde.falkon" leaves
                // "org.kde.falkon". Both the system-wide and the per-user export are listed, as
                // the app may be installed either way.
                const QString app = text.mid(8);
                browser.launchers.append(place(systemFlatpak) + app);
                browser.launchers.append(place(userFlatpak) + app);
            } else {
                browser.launchers.append(place(launcher));
            }
        }
        browser.manifestKind = entry.manifestKind;
        // Without this check a browser that has no folder would get the home directory itself,
        // with a slash at the end.
        if (*entry.nativeMessagingFolder != '\0') {
            browser.nativeMessagingFolder =
                home + QLatin1Char('/') + QString::fromUtf8(entry.nativeMessagingFolder);
        }
        table.push_back(std::move(browser));
    }
    return table;
}

// A picture of the disk at the time of the call: a browser installed or moved later is missing
// until the index is made again.
QHash<QString, int> executableIndex(const BrowserTable& table) {
    QHash<QString, int> index;
    for (std::size_t i = 0; i < table.size(); ++i) {
        for (const QString& executable : table[i].executables) {
            // Resolves links, such as the "current" one in Snap paths, so that the key has the
            // form /proc/PID/exe shows. The result is empty when the file doesn't exist or a link
            // leads nowhere.
            const QString canonical = QFileInfo(executable).canonicalFilePath();
            if (!canonical.isEmpty() && QFileInfo(canonical).isFile()) {
                // insert replaces an earlier value, so if two rows resolve to the same file, the
                // later browser gets it.
                index.insert(canonical, static_cast<int>(i));
            }
        }
    }
    return index;
}

} // namespace vesko::agent
