#pragma once

#include "vesko_desktop/agent/agent_state.h"
#include "vesko_desktop/ui/add_extension.h"
#include "vesko_desktop/ui/controls/buttons.h"
#include "vesko_desktop/ui/controls/keyed_rows.h"
#include "vesko_desktop/ui/dialogs.h"
#include "vesko_desktop/ui/overlay_layer.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vesko {

class Attention;
class NowBuilder;
class System;
class TextLabel;

// The prompt's texts and buttons, from the browser, whether the extension settings were opened from the
// prompt ("adding"), and the countdown to the agent's deadline when there is one.
QString promptHeadline(const BrowserView& browser, bool adding);
QString promptMessage(const BrowserView& browser, bool adding, const std::optional<QString>& countdown);

struct PromptButton {
    enum class Role { dismiss, close, add, addAgain };
    Role role;
    QString label;
    ButtonKind kind;
    bool operator==(const PromptButton&) const = default;
};
// Left to right.
std::vector<PromptButton> promptButtons(const BrowserView& browser, bool adding);

// The sheet that announces one browser running without the extension while the agent guards it: what
// the agent will do and when, with a live countdown, and the buttons to add the extension, close the
// browser now or put the prompt away. One prompt lives for one warning episode.
//
// Reached by objectName: "browserPrompt", "promptHeadline", "promptMessage", "addExtensionSteps",
// "promptDismiss", "promptClose", "promptAdd".
class BrowserPrompt : public QWidget {
    Q_OBJECT

public:
    struct Actions {
        std::function<void()> close;
        std::function<void()> dismiss;
    };

    BrowserPrompt(BrowserView browser, AgentState state, System* system, Actions actions,
                  QWidget* parent = nullptr);
    ~BrowserPrompt() override;

    // A newer state of the same episode.
    void setBrowser(BrowserView browser, AgentState state);
    const BrowserView& browser() const { return m_browser; }
    QString episode() const { return m_browser.episode(); }
    NowBuilder* nowBuilder() const { return m_now; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();
    QCoro::Task<> add();

    BrowserView m_browser;
    AgentState m_state;
    System* m_system;
    Actions m_actions;
    std::optional<AddingExtension> m_adding;
    bool m_opening = false;
    NowBuilder* m_now;
    Attention* m_sign;
    TextLabel* m_headline;
    AddExtensionSteps* m_steps;
    QWidget* m_stepsGap;
    TextLabel* m_message;
    VButton* m_dismiss;
    VButton* m_close;
    VButton* m_add;
};

// The dialog "Browser setup pending": the browsers whose setup is still pending, each with "Set up".
// Reached by objectName: "pendingSetup", "pendingSetup-{id}" (a row) with "pendingSetUp", "pendingNotNow".
class PendingBrowserSetup : public DialogFrame {
    Q_OBJECT

public:
    PendingBrowserSetup(std::vector<BrowserView> browsers, System* system, std::function<void()> dismiss,
                        QWidget* parent = nullptr);
    ~PendingBrowserSetup() override;

    void setBrowsers(std::vector<BrowserView> browsers);

private:
    System* m_system;
    QWidget* m_list;
    std::unique_ptr<KeyedRows<QString>> m_rows;
};

// Lays the shell's browser prompt and pending-setup overlay over the page area of `context`'s window
// (its overlay host's page area), keeping them in step with the shell's decisions: a new episode gets a
// fresh prompt, and the prompt goes away the moment the user closes or dismisses it, before the shell
// or the agent answers.
class BrowserOverlays : public QObject {
    Q_OBJECT

public:
    struct Actions {
        std::function<void(const BrowserView&)> close;   // dismiss the episode and ask the agent to close it
        std::function<void(const BrowserView&)> dismiss; // dismiss the episode
        std::function<void()> dismissSetup;              // "Not now" on the pending-setup overlay
    };

    BrowserOverlays(QWidget* context, System* system, Actions actions);
    ~BrowserOverlays() override;

    // What the shell decided: the prompt's browser (with the state it comes from) or none, and the
    // browsers whose setup is pending (ignored while a prompt is shown; the shell keeps them exclusive).
    void show(const std::optional<BrowserView>& promptBrowser, const std::optional<AgentState>& state,
              const std::vector<BrowserView>& pendingSetup);

    BrowserPrompt* prompt() const;
    PendingBrowserSetup* pendingSetup() const;

private:
    void closePrompt();
    void closePending();

    QPointer<QWidget> m_context;
    System* m_system;
    Actions m_actions;
    QPointer<OverlayLayer> m_promptLayer;
    QPointer<BrowserPrompt> m_prompt;
    QPointer<OverlayLayer> m_pendingLayer;
    QPointer<PendingBrowserSetup> m_pending;
};

} // namespace vesko
