#pragma once

#include "vesko_core/paths.h"
#include "vesko_desktop/theme.h"

#include <functional>

class QWidget;

namespace vesko {

class AccountSession;
class AgentController;
class System;
class WindowCommands;

// What the root hands to the shell, which passes it on to the settings page.
struct ShellInputs {
    AgentController* controller = nullptr;
    AgentPaths paths = {};
    AccountSession* session = nullptr;
    // The openers of web pages, browsers' extension settings and folders.
    System* system = nullptr;
    ThemeMode themeMode = ThemeMode::light;
    std::function<void(ThemeMode)> setThemeMode = {};
    // Builds the app-update row that heads the settings page's "Updates" group; none leaves the group to
    // the rules row.
    std::function<QWidget*()> appUpdateRow = {};
    // The window's commands (Quit, full screen) for the menus; a shell given none makes its own.
    WindowCommands* windowCommands = nullptr;
};

} // namespace vesko
