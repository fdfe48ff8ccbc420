#pragma once

#include "pressable.h"
#include "value_choice.h"

#include <QPointer>
#include <QStringList>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QMenu;

namespace vesko {

// The value-free part of VDropdown: the field and its pop-up menu, addressed by position.
class DropdownBase : public Pressable {
    Q_OBJECT

public:
    // The label shown in the field: the current item's, empty when the value is not among the items.
    QString currentLabel() const;
    // The open pop-up menu (objectName "dropdownMenu"), null while closed.
    QMenu* menu() const;

    QAccessible::Role accessibleRole() const override { return QAccessible::ComboBox; }
    QString accessibleText() const override;
    QString accessibleValue() const override { return currentLabel(); }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    explicit DropdownBase(QWidget* parent);

    void setLabels(const QStringList& labels);
    void setCurrentIndex(int index);
    void setChoosable(bool choosable);
    virtual void chosen(int index) = 0;

    void paintEvent(QPaintEvent* event) override;

private:
    void openMenu();
    QFont labelFont() const;

    QStringList m_labels;
    int m_current = -1;
    QPointer<QMenu> m_menu;
};

// A drop-down over any equality-comparable value type. Shows the current value's label; clicking (or
// Space, Return) opens a menu of the items in order, with a check mark on the current one, and choosing
// an item calls the selection action with its value. Without a selection action it is disabled and
// drawn at half opacity. The field is as wide as its widest label, so choosing does not resize it.
template <typename T>
class VDropdown final : public ValueChoice<T, DropdownBase> {
public:
    using ValueChoice<T, DropdownBase>::ValueChoice;

    void setOnSelected(std::function<void(const T&)> onSelected) { this->setAction(std::move(onSelected)); }
};

} // namespace vesko
