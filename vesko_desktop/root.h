#pragma once

#include "vesko_core/paths.h"
#include "vesko_desktop/appearance_file.h"
#include "vesko_desktop/platform/plugin_registry.h"
#include "vesko_desktop/theme.h"

#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>

class QNetworkAccessManager;
class QVBoxLayout;

namespace vesko {

class AgentController;
class AssetBundle;
class Clock;
class CommandRunner;
class DesktopAnalytics;
class DesktopAuthService;
class DesktopUpdates;
class MethodChannels;
class System;
class SystemAppearance;
class UpdateLayer;
class WindowCommands;

// The page shown until the saved session has been restored: the surface colour with a small spinner in
// its centre.
QWidget* createLoadingPage();

// What start-up hands the root; all of it outlives the root.
struct RootInputs {
    AgentController& controller;
    AgentPaths paths;
    QNetworkAccessManager& network;
    CommandRunner& runner;
    const AssetBundle& assets;
    const MethodChannels& channels;
    SystemAppearance& appearance;
    Clock& clock;
    // None when the build or the run has updates off: then no banner or required-update screen exists.
    DesktopUpdates* updates = nullptr;
    std::optional<PackageInfo> package = {};
    // Where screen views are reported; the shared instance when none is given.
    DesktopAnalytics* analytics = nullptr;
};

// The root of the app's screens, for the life of the process. It owns the sign-in session and the
// appearance the user picked (kept in "{dataDir}/appearance"), and chooses what fills the window:
// a loading page until the session is restored, the sign-in page while nobody is signed in, and the
// shell once someone is. Signing out returns to the sign-in page; the agent connection stays as it is.
// With an update service, every screen sits in the update layer under the update banner, and a
// required update covers it all.
//
// Reached by objectName: "loadingPage", "signInPage", "shell" (the screen in `home()`).
class VeskoApp : public QWidget {
    Q_OBJECT

public:
    explicit VeskoApp(RootInputs inputs, QWidget* parent = nullptr);
    ~VeskoApp() override;

    ThemeMode themeMode() const;
    // The appearance setter the settings page calls: the same mode does nothing; another one is applied
    // at once with the animated switch and written to the appearance file.
    void setThemeMode(ThemeMode mode);

    // Created when the root is first shown.
    DesktopAuthService* auth() const { return m_auth.get(); }
    // The screen that fills the window now.
    QWidget* home() const { return m_home; }
    UpdateLayer* updateLayer() const { return m_updateLayer; }
    // Quit and full screen, on every screen.
    WindowCommands* windowCommands() const { return m_commands; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    enum class Screen { loading, signIn, shell };

    void start();
    void chooseScreen();
    QWidget* createHome(Screen screen);
    QWidget* createShell();
    void show(QWidget* screen);

    RootInputs m_inputs;
    std::unique_ptr<System> m_system;
    AppearanceFile m_appearanceFile;
    std::unique_ptr<ThemeController> m_theme;
    std::unique_ptr<DesktopAuthService> m_auth;
    QVBoxLayout* m_column;
    WindowCommands* m_commands;
    UpdateLayer* m_updateLayer = nullptr;
    QPointer<QWidget> m_screen;
    QPointer<QWidget> m_home;
    std::optional<Screen> m_shown;
    bool m_started = false;
};

} // namespace vesko
