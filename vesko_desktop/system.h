#pragma once

#include <QString>
#include <QUrl>
#include <qcoro/qcorotask.h>

namespace vesko {

class CommandRunner;
class MethodChannels;

// Which desktop's commands the openers use; the running system's unless a test asks for the other.
enum class DesktopOs { macOS, linuxDesktop };
DesktopOs currentDesktopOs();

// The sites of the setup guide pages, the product's web site and the Firefox add-ons store, each with its
// host, port and base path. Built from the build settings unless a test or the dev run points them
// elsewhere.
struct GuideSites {
    QUrl website;
    QUrl addons;

    // From two settings given as addresses ("https://example.com:8443/base") or as bare hosts; the guide
    // is HTTPS whatever scheme a setting has.
    static GuideSites from(const QString& website, const QString& addons);
    static GuideSites fromBuildSettings();
};

// The extensions page of a browser, by its agent id ("chrome://extensions" for any id not listed).
QString extensionsPageFor(const QString& id);

// The setup guide of a browser, always HTTPS: Firefox's add-ons store listing, else the product site's
// "/browser-setup" page, with the fragment "brave" for Brave and "chromium" for every other browser; both
// below their site's base path.
QUrl browserSetupGuide(const QString& id, const GuideSites& sites = GuideSites::fromBuildSettings());

// The openers that reach outside the app: web pages, a browser's extensions page, Safari's extension
// settings and folders in the file manager. Every command goes through the command runner, and a
// browser id only ever selects from fixed tables: nothing the agent sends reaches a command line.
class System {
public:
    static constexpr const char* safariChannel = "vesko/safari";

    System(CommandRunner& runner, const MethodChannels& channels, DesktopOs os = currentDesktopOs(),
           GuideSites sites = GuideSites::fromBuildSettings());

    DesktopOs os() const { return m_os; }
    const GuideSites& sites() const { return m_sites; }

    // Opens the browser's setup guide: in Firefox or Safari by bundle identifier on macOS, in the default
    // browser on Linux. True when the command exits with 0; false when it fails or cannot be started.
    QCoro::Task<bool> openBrowserSetupGuide(QString id);

    // Opens the browser's extensions page in a new tab of that browser. Safari: its extension settings.
    // macOS: through a script by bundle identifier, bringing the browser up without the page when the
    // script fails (false then). Linux: by starting the installed browser with the page. Firefox and
    // unknown ids: false at once.
    QCoro::Task<bool> openExtensionsPage(QString id);

    // Safari's extension settings, through the host's "vesko/safari" channel: its truth-value answer;
    // false without an answer, on an error or without a handler.
    QCoro::Task<bool> openSafariExtensionSettings();

    // Shows the folder in the file manager and waits for the command; the outcome is ignored.
    QCoro::Task<> openFolder(QString path);

private:
    CommandRunner& m_runner;
    const MethodChannels& m_channels;
    DesktopOs m_os;
    GuideSites m_sites;
};

} // namespace vesko
