#pragma once

#include <QAccessible>

class QWidget;

namespace vesko {

// Installs, once, the accessibility factory that describes the kit's controls: pressable controls
// with their role, name, checked state and press action; other kit widgets with the role given below.
void installKitAccessibility();

// Hides, while `inert`, the widget and everything in it from assistive technology; the widget keeps
// its place in the tree, marked invisible and without children.
void setAccessibleInertSubtree(QWidget* widget, bool inert);

// Gives a non-interactive kit widget a role; its accessible name stays the widget's accessibleName.
void setKitAccessibleRole(QWidget* widget, QAccessible::Role role);

// Has assistive technology read out an alert (a message, a prompt) as it appears or changes; the widget
// carries the AlertMessage role.
void announceAlert(QWidget* widget);

// Announces a container with a role and the name its child `source` announces (a row named by its
// title), so controls of one name in sibling rows ("Add extension…" beside two browsers) are told apart.
void setAccessibleNameSource(QWidget* widget, QWidget* source, QAccessible::Role role);

} // namespace vesko
