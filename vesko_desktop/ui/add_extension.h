#pragma once

#include "vesko_desktop/agent/agent_state.h"

#include <QWidget>
#include <qcoro/qcorotask.h>

namespace vesko {

class System;
class TextLabel;

// The outcome of opening a browser's extension settings.
struct AddingExtension {
    BrowserView browser;
    bool opened = false; // the settings or page were opened
};

// Every browser but Safari is set up through the setup guide's web page.
bool usesSetupGuide(const BrowserView& browser);

// The action behind every "Add extension…", "Private window setup" and "Set up" button outside the
// browser prompt: the setup guide for most browsers; for Safari its extension settings, then the
// "Add Vesko to {browser}" dialog with the steps to take there (objectName "addExtensionDialog", its
// button "addExtensionDone"). Completes when the dialog is closed; nothing is shown once `context` has
// left the screen.
QCoro::Task<> showAddExtension(QWidget* context, System* system, BrowserView browser);

// Opens the browser's extension settings and completes with what happened. A failure to run the
// opener counts as not opened.
QCoro::Task<AddingExtension> startAddingExtension(System* system, BrowserView browser);

// Opens the browser's setup guide; when that fails and `context` is still on screen, shows the
// address as selectable text in the dialog "Open the browser setup guide" (objectName
// "setupGuideDialog", its address "setupGuideAddress", its button "setupGuideDone").
QCoro::Task<> showSetupGuide(QWidget* context, System* system, BrowserView browser);

// A numbered list: each step's number and a full stop in a 22-wide column, the text beside it.
class Steps : public QWidget {
    Q_OBJECT

public:
    explicit Steps(const QStringList& steps = {}, QWidget* parent = nullptr);

    void setSteps(const QStringList& steps);
    QStringList steps() const { return m_steps; }

private:
    QStringList m_steps;
};

// What to do to add the extension: Safari's two switches as `Steps`, one line for other browsers.
class AddExtensionSteps : public QWidget {
    Q_OBJECT

public:
    explicit AddExtensionSteps(const AddingExtension& adding, QWidget* parent = nullptr);

    void setAdding(const AddingExtension& adding);
    // The texts shown, in order.
    QStringList texts() const;

private:
    Steps* m_steps;
    TextLabel* m_line;
};

} // namespace vesko
