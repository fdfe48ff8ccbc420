#pragma once

#include "vesko_desktop/ui/controls/keyed_list_model.h"
#include "vesko_desktop/ui/controls/painted_list.h"

#include <QFont>
#include <QFontMetricsF>
#include <functional>
#include <optional>
#include <vector>

namespace vesko {

// One profile as the sidebar lists it.
struct ProfileListItem {
    // The name and subtitle are cut to this length where the item is made: no row shows more, and
    // shaping all of a very long name on every paint would stall the list.
    static constexpr int longestShownText = 256;

    QString id;
    QString name;
    QString subtitle;
    bool enabled = false;
    bool locked = false;

    // Texts carried over from the last list share their data, which settles them without reading them.
    bool operator==(const ProfileListItem& other) const;
};

struct ProfileKey {
    const QString& operator()(const ProfileListItem& item) const { return item.id; }
};

// The sidebar's profiles, one row each in the state's order. The check state is the profile's switch,
// which assistive technology can flip.
class ProfileListModel : public KeyedListModel<ProfileListItem, ProfileKey> {
    Q_OBJECT

public:
    enum Role { idRole = Qt::UserRole + 1, subtitleRole, lockedRole };

    explicit ProfileListModel(QObject* parent = nullptr);

    // Asked for when the switch is flipped through the model; none leaves every switch fixed.
    void setToggle(std::function<void(const QString&, bool)> toggle);

    // The switch can be flipped: a toggle action and an unlocked profile.
    bool canToggle(int row) const;

    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

private:
    std::function<void(const QString&, bool)> m_toggle;
};

// The sidebar's profile list, painted (PaintedList) in rows of a fixed height that scroll. A row opens
// its profile when clicked; its switch flips the profile when it can, and otherwise a click on it lands
// on the row. The list is one Tab stop whose cursor goes from a row to its switch (Right, Tab) and back
// (Left, Backtab); with focus from elsewhere it comes back to where it left, else to the open profile.
// Assistive technology reads a list named "Profiles" of items named by the profiles, each checked while
// its profile is on and selected while it is open.
class ProfileList : public PaintedList {
    Q_OBJECT

public:
    enum class Part { row, toggle };

    explicit ProfileList(QWidget* parent = nullptr);

    ProfileListModel* profiles() const { return m_model; }
    // Also called after every new list, which may have moved or dropped the selected row.
    void setSelectedProfile(std::optional<QString> id);
    void setOpen(std::function<void(const QString&)> open);

    // Where a listed profile's row and switch are drawn, in viewport coordinates; empty when not listed.
    QRect rowRect(const QString& id) const;
    QRect toggleRect(const QString& id) const;
    std::optional<QString> selectedProfile() const { return m_selected; }
    // The profile the keyboard cursor is on while the list has focus, and on which part of its row.
    std::optional<QString> cursorProfile() const { return cursorKey(); }
    Part cursorPart() const { return static_cast<Part>(PaintedList::cursorPart()); }

    int rowHeight() const { return m_faces.rowHeight; }

protected:
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                     const QList<int>& roles = QList<int>()) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

    Hit hitAt(const QPoint& point) const override;
    QRect rowArea(int row) const override { return rowBox(row); }
    int partCount() const override { return 2; }
    bool takesCursor(int row, int part) const override;
    bool isPressable(const Hit& hit) const override { return hit.row >= 0; }
    void press(int row, int part) override;
    int rowsPerPage() const override;
    void revealRow(int row) override;
    int homeRow() const override;

private:
    // A row's fonts and height, made again when the list's font changes.
    struct Faces {
        QFont title;
        QFont selectedTitle;
        QFont subtitle;
        QFontMetricsF titleMetrics;
        QFontMetricsF selectedTitleMetrics;
        QFontMetricsF subtitleMetrics;
        int rowHeight;
    };
    static Faces facesFor(const QFont& base);

    QRect rowBox(int row) const;
    QRectF toggleBox(const QRect& rowBox) const;
    void syncSelection();
    void paintRow(QPainter& painter, int row, const QRect& box);

    ProfileListModel* m_model;
    std::optional<QString> m_selected;
    std::function<void(const QString&)> m_open;
    Faces m_faces;
};

} // namespace vesko
