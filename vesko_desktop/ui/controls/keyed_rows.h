#pragma once

#include "reading_order.h"

#include <QBoxLayout>
#include <QPointer>
#include <QWidget>
#include <algorithm>
#include <functional>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace vesko {

// Keeps one row widget per id in a box layout, in the order of the latest list: a row is reused for
// its id (so its focus, hover, typed text and animations survive), created for a new id, removed for
// a gone one and moved in place when the order changes. The rows occupy the layout from position
// `first` on; other items may come before them. Keys need std::hash and ==; a repeated id in a list
// is shown once, at its first place. After each reconcile Tab visits the rows in the order they are
// shown; only new and moved rows are linked into the Tab order, and a reconcile that keeps every row
// in place costs one look-up per row.
template <typename Key, typename Row = QWidget>
class KeyedRows {
public:
    explicit KeyedRows(QBoxLayout* layout, int first = 0)
        : m_layout(layout)
        , m_first(first) {}

    // `keyOf(item)` gives the id, `create(item)` a new row (unparented or not; the layout adopts it),
    // and `update(row, item)` pushes the item into a row, new or reused, on every call.
    template <typename Item, typename KeyOf, typename Create, typename Update>
    void reconcile(const std::vector<Item>& items, KeyOf keyOf, Create create, Update update) {
        std::unordered_map<Key, QPointer<Row>> existing;
        for (auto& [key, row] : m_rows) {
            if (row) {
                existing.emplace(key, row);
            }
        }
        std::vector<std::pair<Key, QPointer<Row>>> next;
        std::unordered_set<Key> seen;
        next.reserve(items.size());
        for (const Item& item : items) {
            Key key = keyOf(item);
            if (!seen.insert(key).second) {
                continue;
            }
            Row* row = nullptr;
            if (const auto found = existing.find(key); found != existing.end()) {
                row = found->second;
                existing.erase(found);
            } else {
                row = create(item);
            }
            update(row, item);
            next.emplace_back(std::move(key), QPointer<Row>(row));
        }
        for (auto& [key, row] : existing) {
            m_layout->removeWidget(row);
            row->hide();
            row->deleteLater();
        }
        std::vector<bool> moved(next.size(), false);
        for (size_t i = 0; i < next.size(); ++i) {
            Row* row = next[i].second;
            const int wanted = m_first + static_cast<int>(i);
            // Rows before this one are in place, so a row that is not at its place is new or moved.
            const QLayoutItem* present = m_layout->itemAt(wanted);
            if (present == nullptr || present->widget() != row) {
                // Removing a widget from a layout leaves its parent, visibility and focus alone.
                m_layout->removeWidget(row);
                m_layout->insertWidget(wanted, row);
                moved[i] = true;
            }
        }
        m_rows = std::move(next);
        m_index.clear();
        for (size_t i = 0; i < m_rows.size(); ++i) {
            m_index.emplace(m_rows[i].first, i);
        }
        linkPlacedRows(moved);
    }

    Row* row(const Key& key) const {
        const auto found = m_index.find(key);
        return found == m_index.end() ? nullptr : m_rows[found->second].second.data();
    }

    std::vector<Row*> rows() const {
        std::vector<Row*> result;
        for (const auto& entry : m_rows) {
            result.push_back(entry.second);
        }
        return result;
    }

    size_t size() const { return m_rows.size(); }

private:
    // Each new or moved row's stops go right after the last stop of the rows before it: Tab must learn
    // where they are.
    void linkPlacedRows(const std::vector<bool>& moved) {
        const auto first = std::find(moved.begin(), moved.end(), true);
        if (first == moved.end()) {
            return;
        }
        const size_t start = static_cast<size_t>(first - moved.begin());
        QWidget* previous = tabStopBefore(m_rows[start].second);
        for (size_t i = start; i < m_rows.size(); ++i) {
            const std::vector<QWidget*> stops = tabStopsIn(m_rows[i].second);
            if (moved[i]) {
                linkTabStops(previous, stops);
            }
            if (!stops.empty()) {
                previous = stops.back();
            }
        }
    }

    QBoxLayout* m_layout;
    int m_first;
    std::vector<std::pair<Key, QPointer<Row>>> m_rows;
    std::unordered_map<Key, size_t> m_index;
};

} // namespace vesko
