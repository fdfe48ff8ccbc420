#pragma once

#include "vesko_desktop/ui/controls/keyed_list_model.h"

#include <QListView>
#include <functional>
#include <optional>
#include <vector>

namespace vesko {

// One profile as the sidebar lists it.
struct ProfileListItem {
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

// The sidebar's profile list: rows of a fixed height that scroll, painted by the view itself, with no
// widget per profile. A row opens its profile when clicked; its switch flips the profile when it can,
// and otherwise a click on it lands on the row. The list is one Tab stop with a cursor: Up, Down,
// Page Up, Page Down, Home and End move it between rows, Left and Right (and Tab, Backtab) between a
// row and its switch; Space or Return presses what the cursor is on. Assistive technology reads a list
// named "Profiles" of items named by the profiles, each checked while its profile is on and selected
// while it is open.
class ProfileList : public QListView {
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
    std::optional<QString> cursorProfile() const;
    Part cursorPart() const { return m_part; }

    int rowHeight() const;

protected:
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                     const QList<int>& roles = QList<int>()) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    bool viewportEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    struct Hit {
        int row = -1;
        Part part = Part::row;
    };

    Hit hitAt(const QPoint& point) const;
    QRect rowBox(int row) const;
    QRectF toggleBox(const QRect& rowBox) const;
    void press(int row, Part part);
    void moveCursor(int row, Part part);
    void setHovered(Hit hit);
    void syncFocusPolicy();
    void syncSelection();
    void paintRow(QPainter& painter, int row, const QRect& box);

    ProfileListModel* m_model;
    std::optional<QString> m_selected;
    std::function<void(const QString&)> m_open;
    Part m_part = Part::row;
    std::optional<QString> m_leftCursor; // where the cursor was when focus left
    Hit m_hovered;
    Hit m_pressed;
};

} // namespace vesko
