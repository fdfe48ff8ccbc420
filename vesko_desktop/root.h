#pragma once

#include "vesko_core/paths.h"
#include "vesko_desktop/account_session.h"
#include "vesko_desktop/appearance_file.h"
#include "vesko_desktop/theme.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

class QNetworkAccessManager;
class QVBoxLayout;

namespace vesko {

class AgentController;
class CommandRunner;
class DesktopAuthService;
class MethodChannels;
class Shell;
class System;
class SystemAppearance;

// What start-up hands the root; all of it outlives the root.
struct RootInputs {
    AgentController& controller;
    AgentPaths paths;
    QNetworkAccessManager& network;
    CommandRunner& runner;
    const MethodChannels& channels;
    SystemAppearance& appearance;
};

// The root of the app's screens, for the life of the process. It owns the sign-in session and the
// appearance the user picked (kept in "{dataDir}/appearance"), and chooses what fills the window:
// a loading page until the session is restored, the sign-in page while nobody is signed in, and the
// shell once someone is. Signing out returns to the sign-in page; the agent connection stays as it is.
//
// Reached by objectName: "loadingPage", "signInPage", "shell".
class VeskoApp : public QWidget {
    Q_OBJECT

public:
    explicit VeskoApp(RootInputs inputs, QWidget* parent = nullptr);
    ~VeskoApp() override;

    ThemeMode themeMode() const;
    // The appearance setter the settings page calls: the same mode does nothing; another one is applied
    // at once with the animated switch and written to the appearance file.
    void setThemeMode(ThemeMode mode);

    DesktopAuthService& auth() const { return *m_auth; }
    // The screen that fills the window now.
    QWidget* home() const { return m_home; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    enum class Screen { loading, signIn, shell };

    void start();
    void chooseScreen();
    QWidget* createHome(Screen screen);

    RootInputs m_inputs;
    std::unique_ptr<System> m_system;
    AppearanceFile m_appearanceFile;
    std::unique_ptr<ThemeController> m_theme;
    std::unique_ptr<DesktopAuthService> m_auth;
    std::unique_ptr<AccountSession> m_session;
    QVBoxLayout* m_column;
    QPointer<QWidget> m_home;
    std::optional<Screen> m_screen;
    bool m_started = false;
};

} // namespace vesko
