#pragma once

#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace vesko {

// The typed half of a choice control over any equality-comparable value type: the items with their
// labels, the current value and the action. `Base` shows the labels by position; it offers
// setLabels(QStringList), setCurrentIndex(int), setChoosable(bool) and calls chosen(int) when a
// person picks an item. Without an action the control cannot be chosen from.
template <typename T, typename Base>
class ValueChoice : public Base {
public:
    using Items = std::vector<std::pair<T, QString>>;

    explicit ValueChoice(QWidget* parent = nullptr)
        : Base(parent) {}

    void setItems(Items items) {
        if (items == m_items) {
            return;
        }
        m_items = std::move(items);
        QStringList labels;
        for (const auto& item : m_items) {
            labels.append(item.second);
        }
        this->setLabels(labels);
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

protected:
    void setAction(std::function<void(const T&)> action) {
        m_action = std::move(action);
        this->setChoosable(static_cast<bool>(m_action));
    }

    void chosen(int index) override {
        if (!m_action || index < 0 || index >= static_cast<int>(m_items.size())) {
            return;
        }
        // Copies, since the action may replace the items or the action itself.
        const T value = m_items[static_cast<std::size_t>(index)].first;
        const auto action = m_action;
        action(value);
    }

private:
    void syncCurrent() {
        int index = -1;
        for (std::size_t i = 0; m_value && i < m_items.size(); ++i) {
            if (m_items[i].first == *m_value) {
                index = static_cast<int>(i);
                break;
            }
        }
        this->setCurrentIndex(index);
    }

    Items m_items;
    std::optional<T> m_value;
    std::function<void(const T&)> m_action;
};

} // namespace vesko
