/*
 * Opens guides, extensions pages and folders by running external commands, and Safari's settings
 * through a method channel. A browser id is first turned into a bundle identifier, a program name
 * or a page address by the tables and plain functions at the top; the coroutines of System then
 * hand the finished command to the runner and reduce its outcome to a bool, or to nothing for
 * folders. The site settings are normalised once, when GuideSites is made, and the guide addresses
 * are derived from them on each call.
 */
#include "system.h"

#include "build_settings.h"
#include "vesko_desktop/platform/command_runner.h"
#include "vesko_desktop/platform/method_channel.h"

#include <QtDebug>
#include <array>
#include <utility>

namespace vesko {

namespace {

// One row per browser whose extensions page can be opened by a command: macOS uses the bundle
// identifier, Linux the program names.
struct BrowserApp {
    const char* id;
    const char* bundleId;
    // The programs that start it on Linux, most common first; none where it does not exist there.
    std::array<const char*, 2> linuxPrograms;
};

// Firefox and Safari have no row. Safari is handled before the lookup in openExtensionsPage, and
// Firefox ends there with false. A null program marks an unused slot, which the Linux loop skips.
const std::array<BrowserApp, 7> browserApps{{
    {"chrome", "com.google.Chrome", {"google-chrome", "google-chrome-stable"}},
    {"brave", "com.brave.Browser", {"brave-browser", "brave"}},
    {"edge", "com.microsoft.edgemac", {"microsoft-edge", "microsoft-edge-stable"}},
    {"arc", "company.thebrowser.Browser", {nullptr, nullptr}},
    {"vivaldi", "com.vivaldi.Vivaldi", {"vivaldi", "vivaldi-stable"}},
    {"chromium", "org.chromium.Chromium", {"chromium", "chromium-browser"}},
    {"chrome-for-testing", "com.google.chrome.for.testing", {nullptr, nullptr}},
}};

// The result points into the constant table, so it stays valid across the suspensions of a
// coroutine.
const BrowserApp* browserApp(const QString& id) {
    for (const BrowserApp& app : browserApps) {
        if (id == QLatin1String(app.id)) {
            return &app;
        }
    }
    return nullptr;
}

// A site from a setting given as an address or as a bare host; its query and fragment are dropped.
QUrl siteOf(const QString& setting) {
    const QString text = setting.trimmed();
    QUrl url(text);
    if (url.host().isEmpty()) {
        url = QUrl(QStringLiteral("https://") + text);
    }
    url.setScheme(QStringLiteral("https"));
    url.setQuery(QString());
    url.setFragment(QString());
    return url;
}

// The page at `path` below the site's base path.
QUrl pageOf(const QUrl& site, const QString& path) {
    QUrl page = site;
    QString base = site.path();
    // Every trailing slash goes, as `path` brings its own: "/base/" and "/browser-setup" give
    // "/base/browser-setup", and a site path of "/" shrinks to nothing.
    while (base.endsWith(QLatin1Char('/'))) {
        base.chop(1);
    }
    page.setPath(base + path);
    return page;
}

// The five-line script that opens the page in a new tab of the browser with this bundle identifier.
QString newTabScript(const QString& bundleId, const QString& page) {
    // Both values are put between quotes as they are, so they must hold no quote or backslash;
    // openExtensionsPage takes them from the table and from extensionsPageFor. The window check
    // comes before the tab is made because "front window" needs a window to exist.
    return QStringList{
        QStringLiteral("tell application id \"%1\"").arg(bundleId),
        QStringLiteral("  activate"),
        QStringLiteral("  if (count of windows) is 0 then make new window"),
        QStringLiteral("  tell front window to make new tab with properties {URL:\"%1\"}").arg(page),
        QStringLiteral("end tell"),
    }
        .join(QLatin1Char('\n'));
}

struct Command {
    QString program;
    QStringList arguments;
};

// Commands are built in plain functions: GCC 12 miscompiles string literals in braced lists inside
// coroutines.
Command guideCommand(DesktopOs os, const QString& id, const QString& address) {
    // Any id other than "firefox" opens its guide in Safari here, so the guide does not depend on
    // the browser being set up.
    if (os == DesktopOs::macOS) {
        const QString bundleId = id == QLatin1String("firefox") ? QStringLiteral("org.mozilla.firefox")
                                                                : QStringLiteral("com.apple.Safari");
        return {QStringLiteral("open"), {QStringLiteral("-b"), bundleId, address}};
    }
    // Linux has no bundle identifiers: the default browser opens the page.
    return {QStringLiteral("xdg-open"), {address}};
}

// The whole script travels as a single argument after "-e", line breaks included, without a shell
// in between.
Command newTabCommand(const QString& bundleId, const QString& page) {
    return {QStringLiteral("osascript"), {QStringLiteral("-e"), newTabScript(bundleId, page)}};
}

Command bringUpCommand(const QString& bundleId) {
    return {QStringLiteral("open"), {QStringLiteral("-b"), bundleId}};
}

// The path is one argument of its own, so spaces in it need no quoting.
Command folderCommand(DesktopOs os, const QString& path) {
    return {os == DesktopOs::macOS ? QStringLiteral("open") : QStringLiteral("xdg-open"), {path}};
}

} // namespace

DesktopOs currentDesktopOs() {
#ifdef Q_OS_MACOS
    return DesktopOs::macOS;
#else
    // Every build that is not for macOS takes the Linux commands.
    return DesktopOs::linuxDesktop;
#endif
}

GuideSites GuideSites::from(const QString& website, const QString& addons) {
    return {siteOf(website), siteOf(addons)};
}

GuideSites GuideSites::fromBuildSettings() {
    return from(QString::fromUtf8(buildsettings::websiteUrl), QString::fromUtf8(buildsettings::addonsUrl));
}

QString extensionsPageFor(const QString& id) {
    for (const char* browser : {"brave", "edge", "arc", "vivaldi"}) {
        if (id == QLatin1String(browser)) {
            return id + QStringLiteral("://extensions");
        }
    }
    if (id == QLatin1String("firefox")) {
        return QStringLiteral("about:addons");
    }
    return QStringLiteral("chrome://extensions");
}

QUrl browserSetupGuide(const QString& id, const GuideSites& sites) {
    if (id == QLatin1String("firefox")) {
        return pageOf(sites.addons, QStringLiteral("/firefox/addon/vesko-block-shorts-reels-we1/"));
    }
    QUrl url = pageOf(sites.website, QStringLiteral("/browser-setup"));
    url.setFragment(id == QLatin1String("brave") ? QStringLiteral("brave") : QStringLiteral("chromium"));
    return url;
}

System::System(CommandRunner& runner, const MethodChannels& channels, DesktopOs os, GuideSites sites)
    : m_runner(runner)
    , m_channels(channels)
    , m_os(os)
    , m_sites(std::move(sites)) {}

QCoro::Task<bool> System::openBrowserSetupGuide(QString id) {
    // The id is held by value in the coroutine, and the command is complete before the first
    // suspension, so nothing here refers to the caller's strings.
    const Command command = guideCommand(m_os, id, browserSetupGuide(id, m_sites).toString());
    try {
        const CommandResult result = co_await m_runner.run(command.program, command.arguments);
        co_return result.exitCode == 0;
    } catch (const CommandError& error) {
        qWarning().noquote() << error.what();
        co_return false;
    }
}

QCoro::Task<bool> System::openExtensionsPage(QString id) {
    if (id == QLatin1String("safari")) {
        co_return co_await openSafariExtensionSettings();
    }
    const BrowserApp* app = browserApp(id);
    if (!app) {
        co_return false;
    }
    const QString page = extensionsPageFor(id);
    if (m_os == DesktopOs::macOS) {
        const QString bundleId = QString::fromLatin1(app->bundleId);
        const Command script = newTabCommand(bundleId, page);
        const CommandResult result = co_await m_runner.run(script.program, script.arguments);
        if (result.exitCode == 0) {
            co_return true;
        }
        // The script failed, so the browser is only brought to the front. The exit code of this
        // second command is not looked at: the page is not open either way, and the answer stays
        // false.
        const Command bringUp = bringUpCommand(bundleId);
        co_await m_runner.run(bringUp.program, bringUp.arguments);
        co_return false;
    }
    for (const char* name : app->linuxPrograms) {
        if (!name) {
            continue;
        }
        // The first name found decides: with "google-chrome" absent, "google-chrome-stable" is
        // tried, but a found program that fails to start ends the search.
        if (const auto program = m_runner.findProgram(QString::fromLatin1(name))) {
            try {
                m_runner.startDetached(*program, QStringList(page));
                // True means that the program was started; its exit is not awaited, unlike that of
                // the macOS script.
                co_return true;
            } catch (const CommandError& error) {
                qWarning().noquote() << error.what();
                co_return false;
            }
        }
    }
    co_return false;
}

QCoro::Task<bool> System::openSafariExtensionSettings() {
    try {
        const MethodResult result = co_await m_channels.invoke(QString::fromLatin1(safariChannel),
                                                               QStringLiteral("showExtensionSettings"));
        // The type is checked before the value because toBool would also convert numbers and
        // strings, and only a real bool counts as an answer.
        co_return result.kind == MethodResult::Kind::success&& result.value.typeId() ==
            QMetaType::Bool&& result.value.toBool();
    } catch (const std::exception& error) {
        qWarning().noquote() << "Could not open Safari's extension settings:" << error.what();
        co_return false;
    }
}

QCoro::Task<> System::openFolder(QString path) {
    const Command command = folderCommand(m_os, path);
    try {
        // Awaited only so that the task ends with the command; a nonzero exit code is dropped
        // without a log line, while a CommandError is logged.
        co_await m_runner.run(command.program, command.arguments);
    } catch (const CommandError& error) {
        qWarning().noquote() << error.what();
    }
}

} // namespace vesko
