/*
 * Checks what the controls tell assistive technology through Qt's accessible interfaces. A table
 * pairs a factory for each control with the role, name and check state expected of it, and one
 * parameterised test builds the control in a fresh window and compares. Two further tests follow
 * an interface over time: a button gains its press action once it is given something to do, and an
 * open menu joins the tree under its button and leaves on closing. Interfaces are queried once and
 * reused, so they have to report the control's current state and not a snapshot.
 */
#include "tests/support/kit_window.h"
#include "vesko_desktop/ui/controls/buttons.h"
#include "vesko_desktop/ui/controls/dropdown.h"
#include "vesko_desktop/ui/controls/group.h"
#include "vesko_desktop/ui/controls/page.h"
#include "vesko_desktop/ui/controls/popup_menu.h"
#include "vesko_desktop/ui/controls/segmented.h"
#include "vesko_desktop/ui/controls/switch.h"
#include "vesko_desktop/ui/controls/text_label.h"
#include "vesko_desktop/ui/dialogs.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <functional>
#include <gtest/gtest.h>

namespace vesko {
namespace {

// The two flags are separate because an unselected segment is checkable without being checked,
// while a plain button is neither.
struct Described {
    QAccessible::Role role;
    QString name;
    bool checkable;
    bool checked;
};

struct AccessibleCase {
    const char* name;
    // A factory and not a widget, because the table is built before the tests run and each control
    // has to belong to its own test's window.
    std::function<QWidget*(QWidget* parent)> make;
    Described expected;
};

// Puts the case name in failure messages in place of the bytes of a struct that holds a
// std::function.
void PrintTo(const AccessibleCase& value, std::ostream* out) {
    *out << value.name;
}

class AccessibilityTest : public ::testing::TestWithParam<AccessibleCase> {};

TEST_P(AccessibilityTest, ControlsAnnounceNameRoleAndState) {
    testing::KitWindow window;
    // The parent passed in owns what the factory makes, so nothing is deleted here. Some factories
    // return an inner widget, such as one segment, whose outer control lives under the same
    // window.
    QWidget* control = GetParam().make(&window);
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(control);
    // Stops here on null, since the lines below dereference the interface.
    ASSERT_NE(face, nullptr);
    const Described& expected = GetParam().expected;
    EXPECT_EQ(face->role(), expected.role);
    EXPECT_EQ(face->text(QAccessible::Name), expected.name);
    EXPECT_EQ(face->state().checkable, expected.checkable);
    EXPECT_EQ(face->state().checked, expected.checked);
}

// Items carry values 1 and 2, while segment() takes a position from 0. setValue(2) therefore
// selects segment(1), "Dark", and leaves segment(0), "Light", unselected.
Segmented<int>* segmentedOf(QWidget* parent) {
    auto* segmented = new Segmented<int>(parent);
    segmented->setItems({{1, QStringLiteral("Light")}, {2, QStringLiteral("Dark")}});
    segmented->setValue(2);
    segmented->setOnChanged([](const int&) {});
    return segmented;
}

INSTANTIATE_TEST_SUITE_P(
    Kit, AccessibilityTest,
    ::testing::Values(
        AccessibleCase{
            "button",
            [](QWidget* parent) { return new VButton(QStringLiteral("Save"), ButtonKind::primary, parent); },
            {QAccessible::Button, QStringLiteral("Save"), false, false}},
        AccessibleCase{"iconButton",
                       [](QWidget* parent) {
                           // The button shows an icon and no words, so its accessible name has to
                           // come from this label.
                           return new VIconButton(Icon::plus, QStringLiteral("New profile"), 16, parent);
                       },
                       {QAccessible::Button, QStringLiteral("New profile"), false, false}},
        AccessibleCase{"switchOn",
                       [](QWidget* parent) {
                           auto* toggle = new VSwitch(parent);
                           // A switch has no caption of its own; without this label it would have
                           // no words to announce.
                           toggle->setAccessibleLabel(QStringLiteral("Block ads"));
                           toggle->setValue(true);
                           return toggle;
                       },
                       {QAccessible::CheckBox, QStringLiteral("Block ads"), true, true}},
        AccessibleCase{"selectedSegment",
                       [](QWidget* parent) { return segmentedOf(parent)->segment(1); },
                       {QAccessible::Button, QStringLiteral("Dark"), true, true}},
        AccessibleCase{"otherSegment",
                       [](QWidget* parent) { return segmentedOf(parent)->segment(0); },
                       {QAccessible::Button, QStringLiteral("Light"), true, false}},
        AccessibleCase{"dropdown",
                       [](QWidget* parent) {
                           auto* dropdown = new VDropdown<int>(parent);
                           dropdown->setItems({{1, QStringLiteral("One")}});
                           dropdown->setValue(1);
                           // The name is expected from the tool tip, which says what the choice is
                           // for, and not from the current item "One".
                           dropdown->setToolTipText(QStringLiteral("Lock for"));
                           return dropdown;
                       },
                       {QAccessible::ComboBox, QStringLiteral("Lock for"), false, false}},
        AccessibleCase{"text",
                       [](QWidget* parent) { return new TextLabel(QStringLiteral("Protected"), {}, parent); },
                       {QAccessible::StaticText, QStringLiteral("Protected"), false, false}},
        AccessibleCase{"sectionTitle",
                       [](QWidget* parent) {
                           // Returns the title inside the section, because that is the part
                           // announced as a heading. The section itself stays alive through its
                           // parent.
                           return (new SectionLabel(QStringLiteral("Schedule"), QStringLiteral("When"),
                                                    parent))
                               ->titleLabel();
                       },
                       {QAccessible::Heading, QStringLiteral("Schedule"), false, false}},
        // A row is named by its title, and by a title widget that replaces it, so that its controls are
        // told apart from those of the next row.
        AccessibleCase{"rowByItsTitle",
                       [](QWidget* parent) {
                           auto* row =
                               new GroupRow(QStringLiteral("Firefox"), QStringLiteral("Not running"), parent);
                           // The trailing button has a text of its own, which must not end up in
                           // the row's name; nor must the subtitle.
                           row->setTrailing(new VButton(QStringLiteral("Add extension…")));
                           return row;
                       },
                       {QAccessible::Grouping, QStringLiteral("Firefox"), false, false}},
        AccessibleCase{"rowByItsTitleWidget",
                       [](QWidget* parent) {
                           auto* row = new GroupRow(QStringLiteral("Firefox"), {}, parent);
                           // The row is built with one title and then given another widget in its
                           // place, so "Brave" proves that the replacement wins over the
                           // constructor's text.
                           row->setTitleWidget(new TextLabel(QStringLiteral("Brave")));
                           return row;
                       },
                       {QAccessible::Grouping, QStringLiteral("Brave"), false, false}},
        AccessibleCase{"dialog",
                       [](QWidget* parent) {
                           auto* frame = new DialogFrame(parent);
                           // The frame is named explicitly here, so the case covers the role and
                           // the passing on of that name.
                           frame->setAccessibleName(QStringLiteral("Sign out of Vesko?"));
                           return frame;
                       },
                       {QAccessible::Dialog, QStringLiteral("Sign out of Vesko?"), false, false}}),
    [](const auto& info) { return std::string(info.param.name); });

// The interface is taken while the button has no action and must follow the change: disabled with
// no actions offered at first, then enabled and pressable through the same pointer.
TEST(AccessibilityActionTest, PressActionRunsTheButtonOnlyWhenEnabled) {
    testing::KitWindow window;
    int taps = 0;
    auto* button = new VButton(QStringLiteral("Save"), ButtonKind::primary, &window);
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(button);
    ASSERT_NE(face->actionInterface(), nullptr);
    EXPECT_TRUE(face->state().disabled);
    EXPECT_TRUE(face->actionInterface()->actionNames().isEmpty());

    button->setAction([&] { ++taps; });
    EXPECT_FALSE(face->state().disabled);
    face->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // Counted with no event processing in between, so the press has to run the action before
    // doAction returns.
    EXPECT_EQ(taps, 1);
}

// Pop-up windows are not children of the application in the tree; an open menu is found under the
// control that opened it, named after it, and leaves with it.
TEST(AccessibilityMenuTest, AnOpenMenuLiesUnderItsButton) {
    testing::KitWindow window;
    auto* button = window.add(new VIconButton(Icon::plus, QStringLiteral("More actions")));
    window.showActive();
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(button);
    // Serves both as the baseline count and as the position expected of the menu. With no children
    // before, the menu is child 0 and the count becomes 1.
    const int closedChildren = face->childCount();

    // A heading takes a place among the menu's children too. That makes two children here, with
    // the selectable entry at index 1.
    auto* menu = new PopupMenu({PopupMenuEntry::heading(QStringLiteral("Lock for")),
                                PopupMenuEntry::item(QStringLiteral("30"), QStringLiteral("30 minutes"))},
                               button);
    menu->openUnder(button);
    ASSERT_EQ(face->childCount(), closedChildren + 1);
    QAccessibleInterface* shown = face->child(closedChildren);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->object(), menu);
    EXPECT_EQ(shown->role(), QAccessible::PopupMenu);
    // The name comes from the button that opened the menu, although the menu has a heading, "Lock
    // for", that could be mistaken for it.
    EXPECT_EQ(shown->text(QAccessible::Name), QStringLiteral("More actions"));
    EXPECT_EQ(shown->parent()->object(), button);
    // Parent, child and index have to agree, because assistive technology walks the tree in both
    // directions.
    EXPECT_EQ(face->indexOfChild(shown), closedChildren);
    ASSERT_EQ(shown->childCount(), 2);
    EXPECT_EQ(shown->child(1)->role(), QAccessible::MenuItem);
    EXPECT_EQ(shown->child(1)->text(QAccessible::Name), QStringLiteral("30 minutes"));

    menu->close();
    // Read directly after close(), so the menu must leave the tree at once and not when the event
    // loop next runs.
    EXPECT_EQ(face->childCount(), closedChildren);
}

} // namespace
} // namespace vesko
