#pragma once

#include "vesko_desktop/ui/controls/keyed_list_model.h"
#include "vesko_desktop/ui/controls/painted_list.h"

#include <QAccessible>
#include <QPointer>
#include <functional>
#include <optional>
#include <unordered_map>

class QScrollArea;

namespace vesko {

struct SiteKey {
    const QString& operator()(const QString& domain) const { return domain; }
};

// A profile's blocked websites, one row per domain in the profile's order.
class SiteListModel : public KeyedListModel<QString, SiteKey> {
    Q_OBJECT

public:
    explicit SiteListModel(QObject* parent = nullptr);

    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
};

// The blocked websites inside the websites group, painted (PaintedList) in rows of the group's height,
// each a no-entry sign, the domain and a remove button drawn faint until the pointer is over its row,
// with the group's dividers between rows. It is as tall as its rows and scrolls with the page. Each
// remove button is a Tab stop in reading order, and Up, Down, Page Up, Page Down, Home and End move
// between them too; Space, Return and Delete press the one the cursor is on. Assistive technology reads
// a list named "Blocked websites" of items named by their domains, each holding a button named
// "Remove {domain}".
class SiteList : public PaintedList {
    Q_OBJECT

public:
    static constexpr int rowHeight = 44;
    // A row and the divider's slot under it.
    static constexpr int rowPitch = rowHeight + 1;

    explicit SiteList(QWidget* parent = nullptr);
    ~SiteList() override;

    SiteListModel* sites() const { return m_model; }
    void setRemove(std::function<void(const QString&)> remove);

    // Where a listed site's row and remove button are drawn, in the list's coordinates; empty when not
    // listed.
    QRect rowRect(int row) const;
    QRect removeRect(int row) const;
    // The row drawn at a point of the viewport, or -1.
    int rowAt(const QPoint& point) const;
    // The site whose remove button the keyboard cursor is on while the list has focus.
    std::optional<QString> cursorSite() const { return cursorKey(); }
    // Presses a row's remove button as a click would.
    void remove(int row);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // What assistive technology reads of one row: its item and the item's remove button, made once per
    // listed domain and dropped with it.
    QAccessibleInterface* accessibleRow(const QString& domain, bool button) const;

protected:
    bool viewportEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void showEvent(QShowEvent* event) override;

    Hit hitAt(const QPoint& point) const override;
    QRect rowArea(int row) const override { return rowRect(row); }
    int partCount() const override { return 1; }
    bool isPressable(const Hit& hit) const override;
    void press(int row, int part) override;
    bool isPressKey(int key) const override;
    int rowsPerPage() const override;
    void revealRow(int row) override;
    void listChanged() override;

private:
    // A row's one part.
    static constexpr int removePart = 0;

    void dropAccessibleRows(int first, int last);
    void paintRow(QPainter& painter, int row);

    SiteListModel* m_model;
    QPointer<QScrollArea> m_page; // the scroll area the list grows, once shown
    std::function<void(const QString&)> m_remove;
    struct AccessibleIds {
        QAccessible::Id item = 0;
        QAccessible::Id button = 0;
    };
    mutable std::unordered_map<QString, AccessibleIds> m_accessible;
};

} // namespace vesko
