#pragma once

#include "vesko_desktop/agent/agent_state.h"
#include "vesko_desktop/ui/controls/popup_menu.h"
#include "vesko_desktop/ui/controls/pressable.h"

#include <QDateTime>
#include <QPointer>
#include <QWidget>
#include <chrono>
#include <functional>
#include <variant>

namespace vesko {

class Dot;
class IconView;
class TextLabel;

// What the status line says about a profile at `now`.
QString profileStatusText(const ProfileView& view, const QDateTime& now);

// The profile's state under its name: a dot (green while running), a padlock while locked, and a text.
class StatusLine : public QWidget {
    Q_OBJECT

public:
    explicit StatusLine(QWidget* parent = nullptr);

    void setStatus(const ProfileView& view, const QDateTime& now);
    QString text() const;

private:
    Dot* m_dot;
    IconView* m_lock;
    QWidget* m_lockGap;
    TextLabel* m_text;
};

// How long a lock lasts: a number of minutes, or until the profile's schedule ends.
struct UntilScheduleEnds {
    bool operator==(const UntilScheduleEnds&) const = default;
};
using LockLength = std::variant<std::chrono::minutes, UntilScheduleEnds>;

// The header's lock button (objectName "lockMenu"): a face reading "Lock" or, tinted, "Locked", that
// opens a menu of lock lengths under itself and hands the chosen one to the lock action. Without a
// lock action it is disabled.
class LockMenu : public Pressable {
    Q_OBJECT

public:
    explicit LockMenu(QWidget* parent = nullptr);

    void setLocked(bool locked);
    bool locked() const { return m_locked; }
    void setHasSchedule(bool hasSchedule) { m_hasSchedule = hasSchedule; }
    void setOnLock(std::function<void(LockLength)> onLock);

    // The open menu (objectName "lockMenuPopup"), null while closed.
    PopupMenu* menu() const { return m_menu; }

    QString accessibleText() const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void open();
    QFont labelFont() const;
    QString label() const;

    bool m_locked = false;
    bool m_hasSchedule = false;
    std::function<void(LockLength)> m_onLock;
    QPointer<PopupMenu> m_menu;
};

// The header's 32 × 32 "More actions" button (objectName "moreMenu"): "Duplicate" and "Delete…".
class MoreMenu : public Pressable {
    Q_OBJECT

public:
    explicit MoreMenu(QWidget* parent = nullptr);

    // Disabled unless both actions are given.
    void setActions(std::function<void()> duplicate, std::function<void()> remove);
    void setCanDelete(bool canDelete) { m_canDelete = canDelete; }
    bool canDelete() const { return m_canDelete; }

    // The open menu (objectName "moreMenuPopup"), null while closed.
    PopupMenu* menu() const { return m_menu; }

    QString accessibleText() const override { return QStringLiteral("More actions"); }
    QSize sizeHint() const override { return {32, 32}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void open();

    bool m_canDelete = false;
    std::function<void()> m_duplicate;
    std::function<void()> m_remove;
    QPointer<PopupMenu> m_menu;
};

} // namespace vesko
