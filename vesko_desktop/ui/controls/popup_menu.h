#pragma once

#include "vesko_desktop/theme.h"
#include "vesko_desktop/ui/controls/pressable.h"

#include <QRegion>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

namespace vesko {

// One entry of a PopupMenu.
struct PopupMenuEntry {
    enum class Kind { item, heading, divider };

    Kind kind = Kind::item;
    QString value;
    QString text;
    bool enabled = true;
    // The text colour of an enabled item; disabled items are drawn in `textTertiary`.
    ColorRole color = ColorRole::text;
    int height = 30;
    int pixelSize = 13;

    static PopupMenuEntry item(QString value, QString text, bool enabled = true,
                               ColorRole color = ColorRole::text) {
        return {Kind::item, std::move(value), std::move(text), enabled, color};
    }
    static PopupMenuEntry heading(QString text, int height = 26, int pixelSize = 12) {
        return {Kind::heading, {}, std::move(text), false, ColorRole::textSecondary, height, pixelSize};
    }
    static PopupMenuEntry divider(int height = 8) {
        return {Kind::divider, {}, {}, false, ColorRole::hairline, height, 0};
    }
};

// An item row of a PopupMenu (objectName "menuItem-{value}").
class PopupMenuItem : public Pressable {
    Q_OBJECT

public:
    PopupMenuItem(const PopupMenuEntry& entry, QWidget* parent);

    const PopupMenuEntry& entry() const { return m_entry; }
    QString accessibleText() const override { return m_entry.text; }
    QAccessible::Role accessibleRole() const override { return QAccessible::MenuItem; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont textFont() const;

    PopupMenuEntry m_entry;
};

// A pop-up menu drawn with the kit's roles, whose items may carry their own colour and height (a
// heading, a red "Delete", a divider). It closes on a choice, Escape or a click outside; choosing an
// item calls the choice action with its value after the menu has closed, and closing without a choice
// calls nothing. It deletes itself once closed. Up and Down move between enabled items.
class PopupMenu : public QWidget {
    Q_OBJECT

public:
    PopupMenu(std::vector<PopupMenuEntry> entries, QWidget* owner);

    void setOnChosen(std::function<void(const QString& value)> onChosen) { m_onChosen = std::move(onChosen); }

    // Opens with its top-left corner at the global point, moved as needed to stay on the screen.
    void openAt(QPoint global);
    // Opens under the widget, aligned to its left edge, or to its right edge where the window ends.
    void openUnder(QWidget* anchor, int gap = 4);

    // The window's shape: none where the desktop composites (the translucent corners show what lies
    // behind), else the rounded rectangle the menu paints, so that no black corners show.
    static QRegion maskFor(QSize size, bool composited);

    PopupMenuItem* item(const QString& value) const;
    std::vector<PopupMenuItem*> items() const { return m_items; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void choose(const QString& value);
    void moveFocus(int direction);

    std::vector<PopupMenuItem*> m_items;
    std::function<void(const QString&)> m_onChosen;
};

} // namespace vesko
