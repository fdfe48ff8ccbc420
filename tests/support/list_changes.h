#pragma once

#include <QAbstractItemModel>
#include <QStringList>
#include <utility>

namespace vesko::testing {

// What a model tells its views, one line per signal ("changed 3-3", "inserted 2-4", "removed 0-0",
// "reset"), so a test can check that a change touched only the rows it should.
class ListChanges {
public:
    explicit ListChanges(QAbstractItemModel* model) {
        QObject::connect(model, &QAbstractItemModel::dataChanged,
                         [this](const QModelIndex& first, const QModelIndex& last) {
                             seen.append(QStringLiteral("changed %1-%2").arg(first.row()).arg(last.row()));
                         });
        QObject::connect(model, &QAbstractItemModel::rowsInserted,
                         [this](const QModelIndex&, int first, int last) {
                             seen.append(QStringLiteral("inserted %1-%2").arg(first).arg(last));
                         });
        QObject::connect(model, &QAbstractItemModel::rowsRemoved,
                         [this](const QModelIndex&, int first, int last) {
                             seen.append(QStringLiteral("removed %1-%2").arg(first).arg(last));
                         });
        QObject::connect(model, &QAbstractItemModel::modelReset,
                         [this] { seen.append(QStringLiteral("reset")); });
    }

    QStringList take() { return std::exchange(seen, {}); }

private:
    QStringList seen;
};

} // namespace vesko::testing
