/*
 * Drives a list model keyed by id through 3000 random edits and checks it against a simple
 * reference. Each step changes a plain vector, hands the whole of it to setItems, and compares the
 * rows and the lookup by id with what firstPlaces computes. Qt's model tester is attached before
 * the first change, so it sees every announcement, and a persistent index taken before each update
 * shows whether kept rows are tracked.
 */
#include "vesko_desktop/ui/controls/keyed_list_model.h"

#include <QAbstractItemModelTester>
#include <QPersistentModelIndex>
#include <gtest/gtest.h>
#include <random>

namespace vesko {
namespace {

struct Entry {
    QString id;
    QString label;
    // Compares the label as well as the id, so the row check also catches a rename that setItems
    // did not take over.
    bool operator==(const Entry&) const = default;
};

struct EntryKey {
    const QString& operator()(const Entry& entry) const { return entry.id; }
};

class EntryModel : public KeyedListModel<Entry, EntryKey> {
public:
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || role != Qt::DisplayRole) {
            return {};
        }
        return item(index.row()).label;
    }
};

// The list with every repeated id dropped after its first place.
std::vector<Entry> firstPlaces(const std::vector<Entry>& list) {
    // For a, b, a the second a finds its id already kept and is dropped with its label, which
    // leaves a, b.
    std::vector<Entry> kept;
    for (const Entry& entry : list) {
        if (std::none_of(kept.begin(), kept.end(), [&](const Entry& each) { return each.id == entry.id; })) {
            kept.push_back(entry);
        }
    }
    return kept;
}

// Random lists over a few ids, with repeats, renames, insertions, removals and moves: after each, the rows
// are the list's first places, Qt's model tester finds the announcements consistent with the rows, and a
// row kept through inserts and removes is still found at its id.
TEST(KeyedListModelTest, AnyListOfRepeatedIdsEndsAsItsFirstPlaces) {
    EntryModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // The seed is fixed, so the step number printed on a failure can be reached again by running
    // the test again.
    std::mt19937 random(7);
    // `below` must be above zero, which is why the cases that pick an existing entry check the
    // size first and the insertion passes size + 1.
    const auto pick = [&](int below) { return static_cast<int>(random() % static_cast<unsigned>(below)); };
    std::vector<Entry> list;
    for (int step = 0; step < 3000; ++step) {
        switch (pick(4)) {
        case 0:
            // Ids run from id0 to id9, so a list of more than ten entries is sure to hold a
            // repeat.
            list.insert(list.begin() + pick(static_cast<int>(list.size()) + 1),
                        Entry{QStringLiteral("id%1").arg(pick(10)), QStringLiteral("new")});
            break;
        case 1:
            if (!list.empty()) {
                list.erase(list.begin() + pick(static_cast<int>(list.size())));
            }
            break;
        case 2:
            if (!list.empty()) {
                list[static_cast<std::size_t>(pick(static_cast<int>(list.size())))].label =
                    QStringLiteral("label %1").arg(step);
            }
            break;
        default:
            if (list.size() > 1) {
                std::swap(list[static_cast<std::size_t>(pick(static_cast<int>(list.size())))], list.back());
            }
            break;
        }
        // Has to be taken before setItems, since it is the model's announcements that carry a
        // persistent index to its new row.
        QPersistentModelIndex followed =
            model.rowCount() > 0 ? QPersistentModelIndex(model.index(0)) : QPersistentModelIndex();
        const QString followedId = followed.isValid() ? model.keyAt(followed.row()) : QString();

        model.setItems(list);

        const std::vector<Entry> expected = firstPlaces(list);
        ASSERT_EQ(model.rowCount(), static_cast<int>(expected.size())) << "step " << step;
        for (int row = 0; row < model.rowCount(); ++row) {
            ASSERT_EQ(model.item(row), expected[static_cast<std::size_t>(row)])
                << "step " << step << " row " << row;
            ASSERT_EQ(model.rowOf(expected[static_cast<std::size_t>(row)].id), row) << "step " << step;
        }
        // The index is invalid if the model was empty or removed that row. A move announced as a
        // removal and an insertion therefore passes too.
        if (followed.isValid()) {
            ASSERT_EQ(model.keyAt(followed.row()), followedId) << "step " << step;
        }
    }
}

} // namespace
} // namespace vesko
