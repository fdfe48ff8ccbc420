/*
 * Tells Qt's accessibility layer how to describe the kit's own widgets. One factory looks at each
 * object it is asked about: a Pressable gets an interface that reads its live state and can
 * activate it, and another widget with a stored role gets one with that role. The role is kept in
 * a dynamic property, so a widget can have one without a subclass of its own.
 */
#include "accessibility.h"

#include "pressable.h"

#include <QAccessibleWidget>
#include <QVariant>
#include <QWidget>

namespace vesko {

namespace {

constexpr const char* kRoleProperty = "veskoAccessibleRole";

class PressableAccessible final : public QAccessibleWidget {
public:
    explicit PressableAccessible(Pressable* pressable)
        : QAccessibleWidget(pressable, pressable->accessibleRole()) {}

    // Asked afresh on each call, so a role that changes after the interface was made is still
    // reported.
    QAccessible::Role role() const override { return pressable()->accessibleRole(); }

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Name) {
            return pressable()->accessibleText();
        }
        if (kind == QAccessible::Value) {
            return pressable()->accessibleValue();
        }
        return QAccessibleWidget::text(kind);
    }

    // The checked value is optional: without one the checkable and checked flags stay as the base
    // class set them, and actionNames() offers press instead of toggle.
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        const PressableState face = pressable()->state();
        state.disabled = !face.enabled;
        state.focusable = face.enabled;
        state.pressed = face.pressed;
        state.hotTracked = face.hovered;
        if (const auto checked = pressable()->accessibleChecked()) {
            state.checkable = true;
            state.checked = *checked;
        }
        return state;
    }

    QStringList actionNames() const override {
        if (!pressable()->state().enabled) {
            return {};
        }
        return {pressable()->accessibleChecked() ? toggleAction() : pressAction()};
    }

    void doAction(const QString& name) override {
        if (name == pressAction() || name == toggleAction()) {
            pressable()->activate();
        }
    }

private:
    Pressable* pressable() const { return static_cast<Pressable*>(widget()); }
};

class DescribedAccessible final : public QAccessibleWidget {
public:
    DescribedAccessible(QWidget* widget, QAccessible::Role role)
        : QAccessibleWidget(widget, role) {}
};

// Pressable is tested first, so its own role wins over a stored one. Null leaves the object to
// Qt's other factories.
QAccessibleInterface* kitFactory(const QString& className, QObject* object) {
    Q_UNUSED(className)
    if (!object || !object->isWidgetType()) {
        return nullptr;
    }
    if (auto* pressable = qobject_cast<Pressable*>(object)) {
        return new PressableAccessible(pressable);
    }
    const QVariant role = object->property(kRoleProperty);
    if (role.isValid()) {
        return new DescribedAccessible(static_cast<QWidget*>(object),
                                       static_cast<QAccessible::Role>(role.toInt()));
    }
    return nullptr;
}

} // namespace

void installKitAccessibility() {
    static const bool installed = [] {
        QAccessible::installFactory(&kitFactory);
        return true;
    }();
    Q_UNUSED(installed)
}

// A DescribedAccessible keeps the role it was created with, so set the role before anything asks
// for the widget's interface.
void setKitAccessibleRole(QWidget* widget, QAccessible::Role role) {
    installKitAccessibility();
    widget->setProperty(kRoleProperty, static_cast<int>(role));
}

} // namespace vesko
