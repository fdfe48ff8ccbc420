#pragma once

#include <QAbstractListModel>
#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace vesko {

// A list model whose rows have ids, which a view follows its rows by.
class KeyedRowModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    virtual QString keyAt(int row) const = 0;
    // -1 when the id is not listed.
    virtual int rowOf(const QString& id) const = 0;
};

// The rows of a list model kept from keyed items in the latest list's order. A new list is applied as
// the changes it makes: rows whose values changed, inserted and removed ids; a repeated id is listed
// once, at its first place. Items need ==; `KeyOf()()(item)` gives an item's id.
template <typename Item, typename KeyOf>
class KeyedListModel : public KeyedRowModel {
public:
    explicit KeyedListModel(QObject* parent = nullptr)
        : KeyedRowModel(parent) {}

    void setItems(std::vector<Item> items) {
        // Most lists keep every id in its place (a rename, a switch): only the changed rows are told.
        if (dropRepeatsOfKeptRows(items)) {
            announceChanges(std::move(items));
            return;
        }
        std::unordered_set<QString> seen;
        seen.reserve(items.size());
        items.erase(std::remove_if(items.begin(), items.end(),
                                   [&](const Item& each) { return !seen.insert(KeyOf()(each)).second; }),
                    items.end());
        const int oldCount = static_cast<int>(m_items.size());
        const int newCount = static_cast<int>(items.size());
        const auto isGone = [&](int row) { return !seen.contains(KeyOf()(item(row))); };
        const auto isNew = [&](int row) {
            return !m_rows.contains(KeyOf()(items[static_cast<std::size_t>(row)]));
        };
        if (stretches(oldCount, isGone) > maximumStretches || stretches(newCount, isNew) > maximumStretches) {
            replaceAll(std::move(items));
            return;
        }
        // The ids both lists hold must keep their order; a move is shown as a new list.
        {
            int kept = 0;
            for (int row = 0; row < newCount; ++row) {
                if (isNew(row)) {
                    continue;
                }
                while (kept < oldCount && isGone(kept)) {
                    ++kept;
                }
                if (kept >= oldCount ||
                    KeyOf()(item(kept)) != KeyOf()(items[static_cast<std::size_t>(row)])) {
                    replaceAll(std::move(items));
                    return;
                }
                ++kept;
            }
        }
        for (int last = oldCount - 1; last >= 0; --last) {
            if (!isGone(last)) {
                continue;
            }
            int first = last;
            while (first > 0 && isGone(first - 1)) {
                --first;
            }
            beginRemoveRows({}, first, last);
            m_items.erase(m_items.begin() + first, m_items.begin() + last + 1);
            endRemoveRows();
            last = first;
        }
        // `m_rows` still names the old ids, which is all `isNew` asks of it.
        for (int first = 0; first < newCount; ++first) {
            if (!isNew(first)) {
                continue;
            }
            int last = first;
            while (last + 1 < newCount && isNew(last + 1)) {
                ++last;
            }
            beginInsertRows({}, first, last);
            m_items.insert(m_items.begin() + first, items.begin() + first, items.begin() + last + 1);
            endInsertRows();
            first = last;
        }
        reindex();
        announceChanges(std::move(items));
    }

    const Item& item(int row) const { return m_items[static_cast<std::size_t>(row)]; }
    QString keyAt(int row) const override { return KeyOf()(item(row)); }
    int rowOf(const QString& id) const override {
        const auto found = m_rows.find(id);
        return found == m_rows.end() ? -1 : found->second;
    }

    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(m_items.size());
    }

private:
    // Past this many separate stretches of inserted or removed rows a list is replaced whole: announcing
    // each stretch costs the view a pass over its rows.
    static constexpr int maximumStretches = 16;

    // How many separate stretches of rows `gone` marks.
    template <typename Test>
    static int stretches(int count, Test gone) {
        int result = 0;
        for (int i = 0; i < count; ++i) {
            if (gone(i) && (i == 0 || !gone(i - 1))) {
                ++result;
            }
        }
        return result;
    }

    // When `items` lists the rows' ids in their order, but for repeats of ids it has listed before, drops
    // those repeats and is true; otherwise leaves `items` as it is. Only a repeat is looked up.
    bool dropRepeatsOfKeptRows(std::vector<Item>& items) const {
        const auto keepsRow = [this](const Item& each, std::size_t row) {
            return row < m_items.size() && KeyOf()(each) == KeyOf()(m_items[row]);
        };
        std::size_t row = 0;
        bool repeats = false;
        for (const Item& each : items) {
            if (keepsRow(each, row)) {
                ++row;
                continue;
            }
            const int listed = rowOf(KeyOf()(each));
            if (listed < 0 || static_cast<std::size_t>(listed) >= row) {
                return false;
            }
            repeats = true;
        }
        if (row != m_items.size()) {
            return false;
        }
        if (repeats) {
            std::size_t kept = 0;
            for (Item& each : items) {
                if (keepsRow(each, kept)) {
                    if (&each != &items[kept]) {
                        items[kept] = std::move(each);
                    }
                    ++kept;
                }
            }
            items.erase(items.begin() + static_cast<std::ptrdiff_t>(kept), items.end());
        }
        return true;
    }

    // `items` holds the listed ids in their rows; tells the view of the rows whose values differ.
    void announceChanges(std::vector<Item> items) {
        const int count = static_cast<int>(items.size());
        for (int first = 0; first < count; ++first) {
            if (m_items[static_cast<std::size_t>(first)] == items[static_cast<std::size_t>(first)]) {
                continue;
            }
            int last = first;
            while (last + 1 < count && !(m_items[static_cast<std::size_t>(last + 1)] ==
                                         items[static_cast<std::size_t>(last + 1)])) {
                ++last;
            }
            std::move(items.begin() + first, items.begin() + last + 1, m_items.begin() + first);
            emit this->dataChanged(this->index(first), this->index(last));
            first = last;
        }
    }

    void replaceAll(std::vector<Item> items) {
        beginResetModel();
        m_items = std::move(items);
        reindex();
        endResetModel();
    }

    void reindex() {
        m_rows.clear();
        m_rows.reserve(m_items.size());
        for (std::size_t row = 0; row < m_items.size(); ++row) {
            m_rows.emplace(KeyOf()(m_items[row]), static_cast<int>(row));
        }
    }

    std::vector<Item> m_items;
    std::unordered_map<QString, int> m_rows;
};

} // namespace vesko
