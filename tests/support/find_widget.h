#pragma once

#include <QApplication>
#include <QString>
#include <QWidget>

namespace vesko::testing {

// The widget of that type and objectName inside `in`, or in any window on screen (the main window, a
// popup, a dialog) when `in` is null; null when there is none. Tests reach widgets by name, the way a
// person finds them on screen.
template <typename W = QWidget>
W* find(const QString& name, const QObject* in = nullptr) {
    if (in != nullptr) {
        return in->findChild<W*>(name);
    }
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (W* found = window->findChild<W*>(name)) {
            return found;
        }
    }
    return nullptr;
}

} // namespace vesko::testing
