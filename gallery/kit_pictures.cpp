// Pictures of the controls kit: every control in each state, the standard widgets in the theme's
// style, a sample page, a confirmation dialog and a message bar.
#include "gallery.h"
#include "vesko_desktop/ui/controls/controls.h"
#include "vesko_desktop/ui/dialogs.h"
#include "vesko_desktop/ui/message_bar.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolTip>
#include <QVBoxLayout>
#include <memory>
#include <tuple>

namespace vesko::gallery {
namespace {

// The order is fixed by stateRow, which returns its cells in the same order. The sheet matches
// captions to cells by position alone, so a change here needs the same change there.
const QStringList kStates{QStringLiteral("enabled"), QStringLiteral("hovered"), QStringLiteral("pressed"),
                          QStringLiteral("keyboard-focused"), QStringLiteral("disabled")};

// One row of cells: the control in each state of kStates. `make(enabled)` builds it.
std::vector<QImage> stateRow(const std::function<QWidget*(bool enabled)>& make,
                             const std::function<QWidget*(QWidget*)>& target = {}) {
    // The control is built anew for every cell, so no hover, press or focus carries over from one
    // to the next. Capturing by reference works because renderCell calls the builder before it
    // returns. The last cell is a resting pose of a control built as disabled.
    return {
        renderCell({[&] { return make(true); }, Pose::normal, target}),
        renderCell({[&] { return make(true); }, Pose::hovered, target}),
        renderCell({[&] { return make(true); }, Pose::pressed, target}),
        renderCell({[&] { return make(true); }, Pose::focused, target}),
        renderCell({[&] { return make(false); }, Pose::normal, target}),
    };
}

std::function<void()> noop(bool enabled) {
    // The kit's buttons have no separate enabled flag set here: a button with an empty action is
    // the disabled one, so the empty function is what produces the last column.
    return enabled ? std::function<void()>([] {}) : std::function<void()>();
}

QImage buttons() {
    Sheet sheet(QStringLiteral("VButton"));
    sheet.setColumns(kStates);
    const std::vector<std::pair<ButtonKind, QString>> kinds{
        {ButtonKind::primary, QStringLiteral("primary")},
        {ButtonKind::secondary, QStringLiteral("secondary")},
        {ButtonKind::plain, QStringLiteral("plain")},
        {ButtonKind::destructive, QStringLiteral("destructive")}};
    for (const auto& [kind, name] : kinds) {
        // The kind is copied into the lambda under its own name, since it comes from a structured
        // binding of the loop.
        sheet.addRow(name, stateRow([kind = kind](bool enabled) {
                         auto* button = new VButton(QStringLiteral("Add website"), kind);
                         button->setAction(noop(enabled));
                         return button;
                     }));
    }
    // The label is longer than 150 pixels can hold, so this row shows how a button shortens its
    // text.
    sheet.addRow(QStringLiteral("cut to fit"), stateRow([](bool enabled) {
                     auto* button = new VButton(QStringLiteral("Install the browser extension now"),
                                                ButtonKind::secondary);
                     button->setAction(noop(enabled));
                     button->setFixedWidth(150);
                     return button;
                 }));
    return sheet.render();
}

QImage iconButtons() {
    Sheet sheet(QStringLiteral("VIconButton"));
    sheet.setColumns(kStates);
    // The tip is passed to each button, while the row itself is captioned with the icon's own
    // name.
    for (const auto& [icon, tip] :
         std::vector<std::pair<Icon, QString>>{{Icon::plus, QStringLiteral("New profile")},
                                               {Icon::ellipsis, QStringLiteral("More")},
                                               {Icon::trash, QStringLiteral("Delete")},
                                               {Icon::lockClosed, QStringLiteral("Lock")}}) {
        sheet.addRow(iconName(icon), stateRow([icon = icon, tip = tip](bool enabled) {
                         auto* button = new VIconButton(icon, tip);
                         button->setAction(noop(enabled));
                         return button;
                     }));
    }
    return sheet.render();
}

QImage switches() {
    Sheet sheet(QStringLiteral("VSwitch"));
    sheet.setColumns(kStates);
    for (const bool on : {false, true}) {
        sheet.addRow(on ? QStringLiteral("on") : QStringLiteral("off"), stateRow([on](bool enabled) {
                         auto* toggle = new VSwitch;
                         toggle->setValue(on);
                         toggle->setAccessibleLabel(QStringLiteral("Block ads"));
                         // A switch without a change callback is the disabled one, which matches
                         // how noop works for buttons. The value is set in both cases, so on and
                         // off can be compared while disabled.
                         if (enabled) {
                             toggle->setOnChanged([](bool) {});
                         }
                         return toggle;
                     }));
    }
    return sheet.render();
}

// Serves as the value type of the segmented controls in this file. The labels belong to each
// control and not to the enum: the same allowed value reads "Allowed" on the sheet and "Off" on
// the sample page.
enum class Mode { filtered, blocked, allowed };

QImage segmented() {
    Sheet sheet(QStringLiteral("Segmented (the first segment posed; “Blocked” selected)"));
    sheet.setColumns(kStates);
    // Both rows below use this one builder and differ only in which segment they pose.
    const auto make = [](bool enabled) {
        auto* choice = new Segmented<Mode>;
        choice->setItems({{Mode::filtered, QStringLiteral("Filtered")},
                          {Mode::blocked, QStringLiteral("Blocked")},
                          {Mode::allowed, QStringLiteral("Allowed")}});
        // The selected value is the second item, at index 1. That is why posing segment 0 gives
        // the unselected row and segment 1 the selected one; moving the selection means changing
        // both indexes.
        choice->setValue(Mode::blocked);
        if (enabled) {
            choice->setOnChanged([](const Mode&) {});
        }
        return choice;
    };
    // The target is one segment and not the whole control, so the mouse and the Tab key act on
    // that segment. The cast holds because the root handed in is the widget that make has just
    // returned.
    sheet.addRow(QStringLiteral("unselected"),
                 stateRow(make, [](QWidget* root) { return static_cast<SegmentedBase*>(root)->segment(0); }));
    sheet.addRow(QStringLiteral("selected"),
                 stateRow(make, [](QWidget* root) { return static_cast<SegmentedBase*>(root)->segment(1); }));
    return sheet.render();
}

// The default of 60 selects "1 hour". The item with -1 stands for an open end, not for a number of
// minutes. As elsewhere in the kit, leaving out the callback gives the disabled form.
VDropdown<int>* lockDropdown(bool enabled, int value = 60) {
    auto* dropdown = new VDropdown<int>;
    dropdown->setItems({{15, QStringLiteral("15 minutes")},
                        {60, QStringLiteral("1 hour")},
                        {240, QStringLiteral("4 hours")},
                        {-1, QStringLiteral("Until the schedule ends")}});
    dropdown->setValue(value);
    if (enabled) {
        dropdown->setOnSelected([](const int&) {});
    }
    return dropdown;
}

QImage dropdowns() {
    Sheet sheet(QStringLiteral("VDropdown"));
    sheet.setColumns(kStates);
    sheet.addRow(QStringLiteral("current value"),
                 stateRow([](bool enabled) { return lockDropdown(enabled); }));
    // No item has the value 7, so this row shows what the control displays when its current value
    // is missing from the list.
    sheet.addRow(QStringLiteral("value not listed"),
                 stateRow([](bool enabled) { return lockDropdown(enabled, 7); }));
    return sheet.render();
}

QImage dropdownOpen() {
    auto* dropdown = lockDropdown(true);
    auto* holder = new QWidget;
    // composeOver draws the menu into the image of this window, so the holder is made much larger
    // than the drop-down to leave room for the menu beneath it.
    holder->setFixedSize(360, 220);
    // Done before the window is shown, because a child added to a visible window stays hidden
    // until it is shown itself.
    dropdown->setParent(holder);
    dropdown->move(20, 20);
    // The holder has no layout, so nothing else would give the drop-down its size.
    dropdown->resize(dropdown->sizeHint());
    auto frame = std::make_unique<Frame>(holder, 0);
    grabWindow(frame.get());
    frame->activateWindow();
    // The Space key below only reaches the drop-down if it has focus, and for that its window
    // should be active.
    if (!QTest::qWaitForWindowActive(frame.get())) {
        qWarning("gallery: a window did not become active; focus may be missing");
    }
    dropdown->setFocus();
    // The menu is opened with a real key press, the way a keyboard user opens it, and the wait
    // that follows lets it appear.
    QTest::keyClick(dropdown, Qt::Key_Space);
    if (!QTest::qWaitFor([&] { return dropdown->menu() && dropdown->menu()->isVisible(); }, 1000)) {
        qWarning("gallery: the drop-down menu did not open");
    }
    // Moves the menu's highlight, so the picture includes a highlighted item as well as resting
    // ones.
    QTest::keyClick(dropdown->menu(), Qt::Key_Down);
    QImage image = composeOver(frame.get(), {dropdown->menu()});
    // An open pop-up takes over mouse and keyboard input, so it is closed before the next picture.
    // It is asked for again because it may already have gone.
    if (dropdown->menu()) {
        dropdown->menu()->close();
    }
    return image;
}

QImage icons() {
    Sheet sheet(QStringLiteral("Icons (textSecondary at 16, text at 16, 24 and 48)"));
    sheet.setColumns(
        {QStringLiteral("16"), QStringLiteral("16"), QStringLiteral("24"), QStringLiteral("48")});
    // One row per icon in the whole set, so a new icon appears here without a change to this
    // function.
    for (const Icon icon : allIcons()) {
        std::vector<QImage> cells;
        // The first of the two columns captioned 16 uses the secondary text colour; the three
        // cells after it use the main text colour. The empty braces skip the target so that the
        // margin can be given, and 4 instead of the usual 12 keeps the many rows close together.
        cells.push_back(renderCell(
            {[icon] { return new IconView(icon, 16, ColorRole::textSecondary); }, Pose::normal, {}, 4}));
        for (const int size : {16, 24, 48}) {
            cells.push_back(renderCell(
                {[icon, size] { return new IconView(icon, size, ColorRole::text); }, Pose::normal, {}, 4}));
        }
        sheet.addRow(iconName(icon), std::move(cells));
    }
    return sheet.render();
}

QImage signs() {
    Sheet sheet(QStringLiteral("Dot, Attention and Spinner"));
    sheet.setColumns({QStringLiteral("good"), QStringLiteral("warning"), QStringLiteral("danger"),
                      QStringLiteral("textTertiary")});
    // Each row shows one size in the four colour roles, in the order of the column captions.
    for (const int size : {7, 8}) {
        std::vector<QImage> cells;
        for (const ColorRole role :
             {ColorRole::good, ColorRole::warning, ColorRole::danger, ColorRole::textTertiary}) {
            cells.push_back(renderCell({[role, size] { return new Dot(role, size); }}));
        }
        sheet.addRow(QStringLiteral("dot %1").arg(size), std::move(cells));
    }
    for (const int size : {11, 14}) {
        std::vector<QImage> cells;
        for (const ColorRole role :
             {ColorRole::good, ColorRole::warning, ColorRole::danger, ColorRole::textTertiary}) {
            cells.push_back(renderCell({[role, size] { return new Attention(role, size); }}));
        }
        sheet.addRow(QStringLiteral("attention %1").arg(size), std::move(cells));
    }
    // These two cells stand for the radii 6 and 10. They fall under the first two colour captions
    // only because of their position, and the row caption says what they are.
    std::vector<QImage> spinners;
    for (const int radius : {6, 10}) {
        spinners.push_back(renderCell({[radius] { return new Spinner(radius); }}));
    }
    sheet.addRow(QStringLiteral("spinner 6, 10"), std::move(spinners));
    return sheet.render();
}

// Returns the widget it was given, so a builder can set the width in its return statement. The
// return type is QWidget*, which is what a cell's builder has to produce.
QWidget* sized(QWidget* widget, int width) {
    widget->setFixedWidth(width);
    return widget;
}

QImage standardWidgets() {
    Sheet sheet(QStringLiteral("Standard widgets in the theme"));
    sheet.setColumns({QStringLiteral("normal"), QStringLiteral("filled"), QStringLiteral("focused"),
                      QStringLiteral("disabled")});
    // With empty text the field shows its placeholder, and that is the "normal" column. The other
    // three columns have text in them.
    const auto field = [](const QString& text, bool enabled) {
        auto* edit = new QLineEdit(text);
        edit->setPlaceholderText(QStringLiteral("example.com"));
        // The standard Qt widgets and the text fields are switched off with setEnabled, unlike the
        // kit's own buttons and switches, which are disabled by having no callback.
        edit->setEnabled(enabled);
        return sized(edit, 200);
    };
    sheet.addRow(QStringLiteral("text field"),
                 {renderCell({[&] { return field({}, true); }}),
                  renderCell({[&] { return field(QStringLiteral("youtube.com"), true); }}),
                  renderCell({[&] { return field(QStringLiteral("youtube.com"), true); }, Pose::focused}),
                  renderCell({[&] { return field(QStringLiteral("youtube.com"), false); }})});
    // The hint does more than fill the placeholder: it also decides which extras the field gets.
    // The comparisons must match the hints in the table below letter for letter, or the field
    // silently loses its icon and, for the password, its hidden text and trailing button.
    const auto looked = [](FieldLook look, const QString& hint, const QString& text, bool enabled) {
        auto* edit = new TextField(look, hint);
        edit->setText(text);
        edit->setEnabled(enabled);
        if (hint == QStringLiteral("Password")) {
            edit->setLeadingIcon(Icon::lockClosed);
            edit->setEchoMode(QLineEdit::Password);
            edit->addTrailingButton(Icon::eye, QStringLiteral("Show password"), [] {});
        } else if (hint == QStringLiteral("Email address")) {
            edit->setLeadingIcon(Icon::envelope);
        }
        // The title look gets 320 pixels and the others 200, so the title column entries are what
        // widen this sheet.
        return sized(edit, look == FieldLook::title ? 320 : 200);
    };
    for (const auto& [name, look, hint, text] : std::vector<std::tuple<QString, FieldLook, QString, QString>>{
             {QStringLiteral("icon field"), FieldLook::boxed, QStringLiteral("Email address"),
              QStringLiteral("ada@example.com")},
             {QStringLiteral("password field"), FieldLook::boxed, QStringLiteral("Password"),
              QStringLiteral("secret")},
             {QStringLiteral("bare field"), FieldLook::bare, QStringLiteral("Add a website"),
              QStringLiteral("reddit.com")},
             {QStringLiteral("title field"), FieldLook::title, QStringLiteral("Profile name"),
              QStringLiteral("Work")}}) {
        // The four cells follow the sheet's captions: empty, filled, filled with focus, filled and
        // disabled.
        sheet.addRow(name, {renderCell({[&] { return looked(look, hint, {}, true); }}),
                            renderCell({[&] { return looked(look, hint, text, true); }}),
                            renderCell({[&] { return looked(look, hint, text, true); }, Pose::focused}),
                            renderCell({[&] { return looked(look, hint, text, false); }})});
    }
    const auto check = [](bool checked, bool enabled) {
        auto* box = new QCheckBox(QStringLiteral("I agree to the terms"));
        box->setChecked(checked);
        box->setEnabled(enabled);
        return box;
    };
    // For the check box, "normal" means unchecked and "filled" means checked. The focused and
    // disabled cells are both checked.
    sheet.addRow(QStringLiteral("check box"), {renderCell({[&] { return check(false, true); }}),
                                               renderCell({[&] { return check(true, true); }}),
                                               renderCell({[&] { return check(true, true); }, Pose::focused}),
                                               renderCell({[&] { return check(true, false); }})});
    const auto scroller = [] {
        auto* area = new QScrollArea;
        // Sixty repetitions are far more than an area of 200 by 90 can show, so the vertical
        // scroll bar has something to scroll. Making the widget resizable lets the note wrap to
        // the area's width.
        auto* long_ = new Note(QString(QStringLiteral("A note that goes on. ")).repeated(60));
        area->setWidget(long_);
        area->setWidgetResizable(true);
        area->setFrameShape(QFrame::NoFrame);
        area->setFixedSize(200, 90);
        area->verticalScrollBar()->setValue(40);
        return area;
    };
    // A row may have fewer cells than there are captions, and the remaining columns stay blank
    // here.
    sheet.addRow(QStringLiteral("scroll bar"), {renderCell({scroller})});
    return sheet.render();
}

QImage toolTipAndMenu() {
    auto* holder = new QWidget;
    // Both pop-ups are drawn into the image of this holder, so it is sized to contain them and the
    // buttons are placed far apart: the tooltip opens under x = 20 and the menu under x = 220.
    holder->setFixedSize(420, 260);
    auto* button = new VIconButton(Icon::gear, QStringLiteral("Settings"), 16, holder);
    button->setAction([] {});
    button->move(20, 20);
    auto* more = new VIconButton(Icon::ellipsis, QStringLiteral("More"), 16, holder);
    more->setAction([] {});
    more->move(220, 20);
    auto frame = std::make_unique<Frame>(holder, 0);
    grabWindow(frame.get());
    // The button is the menu's parent, so the menu is deleted together with the frame at the end
    // of the function.
    auto* menu = new QMenu(more);
    // The icon is coloured once, when the entry is made, with the text colour the theme gives for
    // this menu.
    menu->addAction(tintedIcon(Icon::document, VeskoColors::of(menu).text), QStringLiteral("Duplicate"));
    menu->addAction(tintedIcon(Icon::lockClosed, VeskoColors::of(menu).text), QStringLiteral("Lock"));
    menu->addSeparator();
    menu->addAction(tintedIcon(Icon::trash, VeskoColors::of(menu).text), QStringLiteral("Delete profile"));
    // popup returns at once, where exec would wait until the menu is closed and the picture could
    // not be taken. The point is 32 pixels below the top of the button, which puts the menu at y =
    // 52 in the holder.
    menu->popup(more->mapToGlobal(QPoint(0, 32)));
    if (!QTest::qWaitFor([&] { return menu->isVisible(); }, 1000)) {
        qWarning("gallery: the menu did not open");
    }
    // Highlights an entry, so the picture shows the selected look too.
    QTest::keyClick(menu, Qt::Key_Down);
    // After the menu: opening a pop-up hides any tooltip.
    QToolTip::showText(button->mapToGlobal(QPoint(0, 34)), QStringLiteral("Settings"), button);
    // The menu comes first in the list, and composeOver draws in list order, so a tooltip would
    // lie on top where the two overlap.
    std::vector<QWidget*> popups{menu};
    // Qt offers no function that returns the tooltip's widget. It is a top-level window of the
    // internal class QTipLabel, so it is looked up by that name; if none is visible, the picture
    // simply has no tooltip.
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->inherits("QTipLabel") && top->isVisible()) {
            popups.push_back(top);
        }
    }
    QImage image = composeOver(frame.get(), popups);
    // Both are closed by hand, so that neither stays on screen over the pictures that follow.
    menu->close();
    QToolTip::hideText();
    return image;
}

QImage typography() {
    auto* column = new QWidget;
    // A fixed width makes the long texts wrap at the same place each time. With the frame's margin
    // of 24 on both sides the picture is 608 wide.
    column->setFixedWidth(560);
    auto* layout = new QVBoxLayout(column);
    // Margins and spacing are zero, so the distances in the picture are those the text controls
    // bring with them, apart from the 8 pixels asked for above the note.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(
        new PageTitle(QStringLiteral("Work"), QStringLiteral("Weekdays 9:00–17:00 · Blocked now")));
    layout->addWidget(
        new SectionLabel(QStringLiteral("Social networks"),
                         QStringLiteral("Choose what each network shows while this profile is on.")));
    layout->addWidget(new Note(QStringLiteral("Vesko needs its extension in every browser you use. Browsers "
                                              "without it are closed after a warning."),
                               QMargins(0, 8, 0, 0)));
    auto frame = std::make_unique<Frame>(column, 24);
    return grabWindow(frame.get());
}

// The sample page the dialog and message pictures sit on.
QWidget* samplePage() {
    // The page is returned without a parent and belongs to the caller. Each caller in this file
    // puts it straight into a unique_ptr.
    auto* page = new VPage(new PageTitle(QStringLiteral("Work"), QStringLiteral("Weekdays 9:00–17:00")));
    page->setObjectName(QStringLiteral("samplePage"));

    page->addContent(
        new SectionLabel(QStringLiteral("Social networks"),
                         QStringLiteral("Filtered hides feeds and short videos; blocked hides it all.")));
    auto* networks = new Group;
    for (const auto& [name, mode] :
         std::vector<std::pair<QString, Mode>>{{QStringLiteral("YouTube"), Mode::filtered},
                                               {QStringLiteral("Instagram"), Mode::blocked},
                                               {QStringLiteral("Reddit"), Mode::allowed}}) {
        // Only the filtered network gets a second line naming what is hidden; the others pass an
        // empty string.
        auto* row =
            new GroupRow(name, mode == Mode::filtered ? QStringLiteral("Shorts, home feed") : QString());
        row->setLeading(new IconView(Icon::globe, 16, ColorRole::textSecondary));
        auto* choice = new Segmented<Mode>;
        choice->setItems({{Mode::filtered, QStringLiteral("Filtered")},
                          {Mode::blocked, QStringLiteral("Blocked")},
                          {Mode::allowed, QStringLiteral("Off")}});
        choice->setValue(mode);
        // The empty callback is what makes the control look usable, as on the sheets above.
        // Nothing on this page reacts to a change.
        choice->setOnChanged([](const Mode&) {});
        row->setTrailing(choice);
        networks->addRow(row);
    }
    page->addContent(networks);

    page->addContent(new SectionLabel(QStringLiteral("Everywhere")));
    auto* global = new Group;
    for (const auto& [name, on] : std::vector<std::pair<QString, bool>>{
             {QStringLiteral("Hide ads"), true}, {QStringLiteral("Grayscale"), false}}) {
        auto* row = new GroupRow(name);
        auto* toggle = new VSwitch;
        toggle->setValue(on);
        // The switch carries no text of its own, so the row's name is given to it for screen
        // readers.
        toggle->setAccessibleLabel(name);
        toggle->setOnChanged([](bool) {});
        row->setTrailing(toggle);
        global->addRow(row);
    }
    auto* lockRow =
        new GroupRow(QStringLiteral("Lock"), QStringLiteral("No changes until the time you choose"));
    lockRow->setLeading(new IconView(Icon::lockClosed, 16, ColorRole::warning));
    // Uses the same drop-down as the kit sheet, with its default of 60, so the row shows "1 hour".
    lockRow->setTrailing(lockDropdown(true));
    global->addRow(lockRow);
    page->addContent(global);

    page->addContent(new SectionLabel(QStringLiteral("Browsers")));
    auto* browsers = new Group;
    // The role does two jobs in this loop: it colours the dot and it picks the control at the end
    // of the row. Danger gets the "Add extension" button, any other role the "More" button.
    for (const auto& [name, role, status] : std::vector<std::tuple<QString, ColorRole, QString>>{
             {QStringLiteral("Firefox"), ColorRole::good, QStringLiteral("Protected")},
             {QStringLiteral("Chromium"), ColorRole::danger,
              QStringLiteral("Needs the extension – closes in 1:42")}}) {
        auto* row = new GroupRow(name, status);
        row->setLeading(new Dot(role, 8));
        if (role == ColorRole::danger) {
            auto* add = new VButton(QStringLiteral("Add extension"), ButtonKind::primary);
            add->setAction([] {});
            row->setTrailing(add);
        } else {
            auto* more = new VIconButton(Icon::ellipsis, QStringLiteral("More"));
            more->setAction([] {});
            row->setTrailing(more);
        }
        browsers->addRow(row);
    }
    page->addContent(browsers);
    page->addContent(
        new Note(QStringLiteral("Browsers without the extension are closed after a short warning."),
                 QMargins(0, 8, 0, 0)));
    // Set before the page is shown, so the dialog and message pictures all have this same size.
    page->resize(900, 680);
    return page;
}

QImage samplePagePicture() {
    // Frees the page once the image has been taken, as grabWindow does not take ownership.
    std::unique_ptr<QWidget> page(samplePage());
    return grabWindow(page.get());
}

QImage confirmPicture(bool destructive) {
    std::unique_ptr<QWidget> page(samplePage());
    // The page is shown and laid out first, and this image is dropped, so that the dialog opens
    // over a visible page.
    grabWindow(page.get());
    // The result is kept but never waited for: no one presses a button, and the picture is taken
    // while the question is still open. Only the first form passes true as its last argument, for
    // a destructive action.
    auto pending =
        destructive ? confirm(page.get(), QStringLiteral("Delete “Work”?"),
                              QStringLiteral("The profile, its schedule and its websites are removed. This "
                                             "cannot be undone."),
                              QStringLiteral("Delete"), true)
                    : confirm(page.get(), QStringLiteral("Sign out?"),
                              QStringLiteral("Vesko keeps blocking with your current profiles."),
                              QStringLiteral("Sign out"));
    if (!destructive) {
        // Keyboard focus on the action button, to show the ring inside a dialog.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        // The focused widget is asked for again because the first Tab has just moved the focus.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    return grabWindow(page.get());
}

QImage messageBarPicture() {
    std::unique_ptr<QWidget> page(samplePage());
    // The message bar is added to a page that is already on screen, and the grab after it handles
    // the events needed to lay it out and paint it.
    grabWindow(page.get());
    showMessage(page.get(), QStringLiteral("Not connected to the agent"));
    return grabWindow(page.get());
}

// The lambda is called on the spot, so the pictures are registered during start-up, in this order.
// The variable exists only to make that call happen.
const bool registered = [] {
    add(QStringLiteral("kit-buttons"), buttons);
    add(QStringLiteral("kit-icon-buttons"), iconButtons);
    add(QStringLiteral("kit-switches"), switches);
    add(QStringLiteral("kit-segmented"), segmented);
    add(QStringLiteral("kit-dropdowns"), dropdowns);
    add(QStringLiteral("kit-dropdown-open"), dropdownOpen);
    add(QStringLiteral("kit-icons"), icons);
    add(QStringLiteral("kit-dots-and-attention"), signs);
    add(QStringLiteral("kit-standard-widgets"), standardWidgets);
    add(QStringLiteral("kit-tooltip-and-menu"), toolTipAndMenu);
    add(QStringLiteral("kit-page-text"), typography);
    add(QStringLiteral("kit-sample-page"), samplePagePicture);
    // confirmPicture takes an argument and a Render takes none, so each variant is wrapped in a
    // lambda. The names become file names, so each has to differ from every other name in the
    // gallery.
    add(QStringLiteral("kit-confirm"), [] { return confirmPicture(false); });
    add(QStringLiteral("kit-confirm-destructive"), [] { return confirmPicture(true); });
    add(QStringLiteral("kit-message-bar"), messageBarPicture);
    return true;
}();

} // namespace
} // namespace vesko::gallery
