#include "accessibility.h"

#include "popup_menu.h"
#include "pressable.h"

#include <QAccessibleWidget>
#include <QVariant>
#include <QWidget>

namespace vesko {

namespace {

constexpr const char* kRoleProperty = "veskoAccessibleRole";
constexpr const char* kInertProperty = "veskoAccessibleInert";
constexpr const char* kNameSourceProperty = "veskoAccessibleNameSource";

// Pop-up windows are left out of the application's children, so an open menu would be out of reach of
// a screen reader's review and of tests; it is shown as the last child of the control that opened it,
// the way a combo box shows its list.
PopupMenu* openMenu(const QWidget* owner) {
    for (QObject* child : owner->children()) {
        auto* menu = qobject_cast<PopupMenu*>(child);
        if (menu && menu->isVisible()) {
            return menu;
        }
    }
    return nullptr;
}

// Whether the widget lies in a subtree taken out of reach (under an inert veil, or covered by a layer).
bool insideInertSubtree(const QWidget* widget) {
    for (const QWidget* each = widget; each; each = each->isWindow() ? nullptr : each->parentWidget()) {
        if (each->property(kInertProperty).toBool()) {
            return true;
        }
    }
    return false;
}

class PressableAccessible final : public QAccessibleWidget {
public:
    explicit PressableAccessible(Pressable* pressable)
        : QAccessibleWidget(pressable, pressable->accessibleRole()) {}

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

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        const PressableState face = pressable()->state();
        const bool reachable = face.enabled && !insideInertSubtree(widget());
        state.disabled = !face.enabled;
        state.focusable = reachable;
        state.pressed = face.pressed;
        state.hotTracked = face.hovered;
        if (const auto checked = pressable()->accessibleChecked()) {
            state.checkable = true;
            state.checked = *checked;
        }
        return state;
    }

    // A control out of reach of the keyboard and the pointer (behind a dialog, under a veil) is out of
    // reach of assistive technology too, also through an interface it kept from before.
    QStringList actionNames() const override {
        if (!pressable()->state().enabled || insideInertSubtree(widget())) {
            return {};
        }
        return {pressable()->accessibleChecked() ? toggleAction() : pressAction()};
    }

    void doAction(const QString& name) override {
        if ((name == pressAction() || name == toggleAction()) && !insideInertSubtree(widget())) {
            pressable()->activate();
        }
    }

    int childCount() const override { return QAccessibleWidget::childCount() + (openMenu(widget()) ? 1 : 0); }
    QAccessibleInterface* child(int index) const override {
        const int own = QAccessibleWidget::childCount();
        if (index == own) {
            PopupMenu* menu = openMenu(widget());
            return menu ? QAccessible::queryAccessibleInterface(menu) : nullptr;
        }
        return QAccessibleWidget::child(index);
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        PopupMenu* menu = openMenu(widget());
        if (menu && child && child->object() == menu) {
            return QAccessibleWidget::childCount();
        }
        return QAccessibleWidget::indexOfChild(child);
    }

private:
    Pressable* pressable() const { return static_cast<Pressable*>(widget()); }
};

class DescribedAccessible final : public QAccessibleWidget {
public:
    DescribedAccessible(QWidget* widget, QAccessible::Role role)
        : QAccessibleWidget(widget, role) {}

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Name) {
            for (QObject* child : widget()->children()) {
                if (child->isWidgetType() && child->property(kNameSourceProperty).toBool()) {
                    if (QAccessibleInterface* source = QAccessible::queryAccessibleInterface(child)) {
                        return source->text(QAccessible::Name);
                    }
                }
            }
        }
        return QAccessibleWidget::text(kind);
    }
};

// An open pop-up menu, named after the control that opened it. It is placed under a pressable control,
// which lists its open menu among its children; a menu of another widget (the schedule's) stays where Qt
// puts a window, so that no parent lacks the child that names it.
class MenuAccessible final : public QAccessibleWidget {
public:
    explicit MenuAccessible(PopupMenu* menu)
        : QAccessibleWidget(menu, QAccessible::PopupMenu) {}

    QAccessibleInterface* parent() const override {
        auto* owner = qobject_cast<Pressable*>(widget()->parentWidget());
        return owner ? QAccessible::queryAccessibleInterface(owner) : QAccessibleWidget::parent();
    }
    QString text(QAccessible::Text kind) const override {
        QWidget* owner = widget()->parentWidget();
        if (kind == QAccessible::Name && widget()->accessibleName().isEmpty() && owner) {
            if (const QAccessibleInterface* named = QAccessible::queryAccessibleInterface(owner)) {
                return named->text(QAccessible::Name);
            }
        }
        return QAccessibleWidget::text(kind);
    }
};

// A widget whose subtree can be taken out of the tree: while inert it reports no children and no focus.
class InertSubtreeAccessible final : public QAccessibleWidget {
public:
    InertSubtreeAccessible(QWidget* widget, QAccessible::Role role)
        : QAccessibleWidget(widget, role) {}

    int childCount() const override { return inert() ? 0 : QAccessibleWidget::childCount(); }
    QAccessibleInterface* child(int index) const override {
        return inert() ? nullptr : QAccessibleWidget::child(index);
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return inert() ? -1 : QAccessibleWidget::indexOfChild(child);
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        return inert() ? nullptr : QAccessibleWidget::childAt(x, y);
    }
    QAccessibleInterface* focusChild() const override {
        return inert() ? nullptr : QAccessibleWidget::focusChild();
    }
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        if (inert()) {
            state.invisible = true;
        }
        return state;
    }

private:
    bool inert() const { return widget()->property(kInertProperty).toBool(); }
};

QAccessibleInterface* kitFactory(const QString& className, QObject* object) {
    Q_UNUSED(className)
    if (!object || !object->isWidgetType()) {
        return nullptr;
    }
    if (auto* pressable = qobject_cast<Pressable*>(object)) {
        return new PressableAccessible(pressable);
    }
    if (auto* menu = qobject_cast<PopupMenu*>(object)) {
        return new MenuAccessible(menu);
    }
    const QVariant role = object->property(kRoleProperty);
    if (object->property(kInertProperty).isValid()) {
        return new InertSubtreeAccessible(static_cast<QWidget*>(object),
                                          role.isValid() ? static_cast<QAccessible::Role>(role.toInt())
                                                         : QAccessible::Client);
    }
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

void setAccessibleInertSubtree(QWidget* widget, bool inert) {
    installKitAccessibility();
    const bool known = widget->property(kInertProperty).isValid();
    widget->setProperty(kInertProperty, inert);
    if (!known) {
        // An interface made before the widget could be inert is dropped; the next one comes from the kit.
        QAccessibleInterface* made = QAccessible::queryAccessibleInterface(widget);
        if (made && !dynamic_cast<InertSubtreeAccessible*>(made)) {
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
        }
        return;
    }
    QAccessible::State changed;
    changed.invisible = true;
    QAccessibleStateChangeEvent stateEvent(widget, changed);
    QAccessible::updateAccessibility(&stateEvent);
    QAccessibleEvent reorder(widget, QAccessible::ObjectReorder);
    QAccessible::updateAccessibility(&reorder);
}

void setKitAccessibleRole(QWidget* widget, QAccessible::Role role) {
    installKitAccessibility();
    widget->setProperty(kRoleProperty, static_cast<int>(role));
    // An interface made before the role was given (a label announces its first text) is dropped; the
    // next one comes from the kit.
    QAccessibleInterface* made = QAccessible::queryAccessibleInterface(widget);
    if (made && (made->role() != role || (!dynamic_cast<DescribedAccessible*>(made) &&
                                          !dynamic_cast<InertSubtreeAccessible*>(made)))) {
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
    }
}

void announceAlert(QWidget* widget) {
    QAccessibleEvent event(widget, QAccessible::Alert);
    QAccessible::updateAccessibility(&event);
}

void setAccessibleNameSource(QWidget* widget, QWidget* source, QAccessible::Role role) {
    // The mark lies on the child, so a deleted source simply stops naming its container.
    for (QObject* child : widget->children()) {
        if (child->isWidgetType()) {
            child->setProperty(kNameSourceProperty, child == source ? QVariant(true) : QVariant());
        }
    }
    setKitAccessibleRole(widget, role);
    QAccessibleEvent event(widget, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
}

} // namespace vesko
