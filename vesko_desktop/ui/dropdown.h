#pragma once

#include "pressable.h"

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
class VDropdown final : public DropdownBase {
public:
    using Items = std::vector<std::pair<T, QString>>;

    explicit VDropdown(QWidget* parent = nullptr)
        : DropdownBase(parent) {}

    void setItems(Items items) {
        if (items == m_items) {
            return;
        }
        m_items = std::move(items);
        QStringList labels;
        for (const auto& item : m_items) {
            labels.append(item.second);
        }
        setLabels(labels);
        syncCurrent();
    }

    void setValue(const T& value) {
        if (m_value && *m_value == value) {
            return;
        }
        m_value = value;
        syncCurrent();
    }

    const std::optional<T>& value() const { return m_value; }

    void setOnSelected(std::function<void(const T&)> onSelected) {
        m_onSelected = std::move(onSelected);
        setChoosable(static_cast<bool>(m_onSelected));
    }

protected:
    void chosen(int index) override {
        if (!m_onSelected || index < 0 || index >= static_cast<int>(m_items.size())) {
            return;
        }
        const T value = m_items[static_cast<size_t>(index)].first;
        const auto onSelected = m_onSelected;
        onSelected(value);
    }

private:
    void syncCurrent() {
        int index = -1;
        for (size_t i = 0; m_value && i < m_items.size(); ++i) {
            if (m_items[i].first == *m_value) {
                index = static_cast<int>(i);
                break;
            }
        }
        setCurrentIndex(index);
    }

    Items m_items;
    std::optional<T> m_value;
    std::function<void(const T&)> m_onSelected;
};

} // namespace vesko
