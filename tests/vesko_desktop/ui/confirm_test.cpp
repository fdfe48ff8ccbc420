/*
 * Opens the confirm dialog over a window with a focused field and a button, answers it by pointer
 * or keyboard or by destroying its window, and checks the boolean that results. confirm() puts the
 * dialog up at once and hands back a pending task; the input that answers it is sent first, and
 * runTask then takes the task and yields the answer. The shared fixture counts taps on the button
 * behind the dialog, so input that leaks through the dialog shows up as a number. Two suites run
 * from tables of answers and key sequences, and a third covers focus, accessibility and window
 * lifetime.
 */
#include "tests/support/kit_window.h"
#include "tests/support/run_task.h"
#include "vesko_desktop/ui/controls/buttons.h"
#include "vesko_desktop/ui/dialogs.h"

#include <QAccessible>
#include <QLineEdit>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace vesko {
namespace {

using testing::KitWindow;
using testing::runTask;

// The ways out of the dialog that the table tries. In it action is the one that yields true;
// barrier is a click on the window outside the dialog's own box.
enum class Answer { action, cancel, escape, barrier };

struct ConfirmCase {
    const char* name;
    Answer answer;
    bool expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ConfirmCase; otherwise a failure prints the struct as raw bytes.
void PrintTo(const ConfirmCase& value, std::ostream* out) {
    *out << value.name;
}

// A window with a field that has the focus and a button behind the dialog.
class ConfirmFixture : public ::testing::Test {
protected:
    // The window is made active before the field takes focus, because hasFocus() is true only in
    // an active window. The check that focus returns to the field after the dialog depends on that
    // starting state.
    void SetUp() override {
        field = window.add(new QLineEdit);
        behind = window.add(new VButton(QStringLiteral("Behind")));
        // A VButton without an action is disabled and would swallow a stray click unnoticed; with
        // one, a leak is counted.
        behind->setAction([this] { ++behindTaps; });
        window.showActive();
        field->setFocus();
    }

    // Looked up by object name on each call instead of being kept, so the result turns null once
    // the dialog is gone and there is no stale pointer to hold.
    QWidget* dialog() const { return window.findChild<QWidget*>(QStringLiteral("confirmDialog")); }
    VButton* button(const char* name) const { return window.findChild<VButton*>(QLatin1String(name)); }
    // A click delivered through the window, landing on whatever is on top at that point.
    void clickWindowAt(QPoint point) { QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, point); }

    // GoogleTest builds a new fixture object for each test, so window, focus and tap count start
    // afresh.
    KitWindow window;
    QLineEdit* field = nullptr;
    VButton* behind = nullptr;
    int behindTaps = 0;
};

// The fixture is a plain Test and the parameter comes in through WithParamInterface, which lets
// TEST_F suites share the same window.
class ConfirmTest : public ConfirmFixture, public ::testing::WithParamInterface<ConfirmCase> {};

TEST_P(ConfirmTest, CompletesWithTheAnswer) {
    // The last argument asks for the destructive look checked below; when it is left out the
    // action button is primary, as KeyboardFocusStaysInsideTheDialog checks.
    auto answer = confirm(field, QStringLiteral("Delete “Work”?"), QStringLiteral("This cannot be undone."),
                          QStringLiteral("Delete"), true);
    ASSERT_NE(dialog(), nullptr);
    EXPECT_EQ(button("confirmAction")->kind(), ButtonKind::destructive);
    EXPECT_EQ(button("confirmCancel")->text(), QStringLiteral("Cancel"));
    EXPECT_LE(dialog()->width(), 400);

    switch (GetParam().answer) {
    case Answer::action:
        QTest::mouseClick(button("confirmAction"), Qt::LeftButton);
        break;
    case Answer::cancel:
        QTest::mouseClick(button("confirmCancel"), Qt::LeftButton);
        break;
    case Answer::escape:
        // Sent to whatever holds the focus, so Escape gets to the dialog only if opening it took
        // the focus away from the field.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        break;
    case Answer::barrier:
        // Aimed at the middle of the button behind, so a click that passed through the dialog's
        // layer would raise behindTaps.
        clickWindowAt(behind->geometry().center());
        break;
    }
    // runTask takes the task over by move; answer must not be used after this.
    EXPECT_EQ(runTask(std::move(answer)), GetParam().expected);
    EXPECT_EQ(behindTaps, 0);
    // The dialog may outlast its answer for a moment, so its removal is awaited for up to a second
    // before the focus is checked.
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog() == nullptr; }, 1000));
    EXPECT_TRUE(field->hasFocus());
}

INSTANTIATE_TEST_SUITE_P(Answers, ConfirmTest,
                         ::testing::Values(ConfirmCase{"actionButton", Answer::action, true},
                                           ConfirmCase{"cancelButton", Answer::cancel, false},
                                           ConfirmCase{"escape", Answer::escape, false},
                                           ConfirmCase{"barrierClick", Answer::barrier, false}),
                         [](const auto& info) { return std::string(info.param.name); });

struct KeysCase {
    const char* name;
    // Pressed in order, starting from the action button. For {Tab, Tab, Return} the focus goes
    // action, cancel, action, and Return then yields true; with one Tab it stops on cancel and
    // yields false.
    std::vector<Qt::Key> keys;
    bool expected;
};

void PrintTo(const KeysCase& value, std::ostream* out) {
    *out << value.name;
}

class ConfirmByKeysTest : public ConfirmFixture, public ::testing::WithParamInterface<KeysCase> {};

// Keys typed into the window from the moment the dialog opens, as a keyboard user answers it.
TEST_P(ConfirmByKeysTest, FocusStartsOnTheActionAndKeysAnswer) {
    auto answer = confirm(field, QStringLiteral("Sign out of Vesko?"),
                          QStringLiteral("You can sign in again."), QStringLiteral("Sign out"));
    EXPECT_EQ(QApplication::focusWidget(), button("confirmAction"));
    for (Qt::Key key : GetParam().keys) {
        // Given to the window and not to a widget, so Qt routes the key to the current focus
        // widget and a Tab decides where the next key lands.
        QTest::keyClick(window.windowHandle(), key);
    }
    EXPECT_EQ(runTask(std::move(answer)), GetParam().expected);
    EXPECT_EQ(behindTaps, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, ConfirmByKeysTest,
    ::testing::Values(KeysCase{"returnConfirms", {Qt::Key_Return}, true},
                      KeysCase{"enterConfirms", {Qt::Key_Enter}, true},
                      KeysCase{"spaceOnTheActionConfirms", {Qt::Key_Space}, true},
                      KeysCase{"returnOnCancelCancels", {Qt::Key_Tab, Qt::Key_Return}, false},
                      KeysCase{"spaceOnCancelCancels", {Qt::Key_Tab, Qt::Key_Space}, false},
                      KeysCase{"backToTheAction", {Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Return}, true},
                      KeysCase{"escapeCancels", {Qt::Key_Escape}, false}),
    [](const auto& info) { return std::string(info.param.name); });

class ConfirmLayerTest : public ConfirmFixture {};

// A click on the dialog's text leaves the focus on the dialog, where Return still confirms.
TEST_F(ConfirmLayerTest, ReturnAfterAClickOnTheTextConfirms) {
    auto answer = confirm(field, QStringLiteral("Delete “Work”?"), QStringLiteral("This cannot be undone."),
                          QStringLiteral("Delete"), true);
    QWidget* message = dialog()->findChild<QWidget*>(QStringLiteral("confirmMessage"));
    // The label's centre is in its own coordinates and has to be mapped to the window's, which
    // clickWindowAt expects.
    clickWindowAt(message->mapTo(&window, message->rect().center()));
    EXPECT_EQ(QApplication::focusWidget(), dialog());
    QTest::keyClick(window.windowHandle(), Qt::Key_Return);
    EXPECT_TRUE(runTask(std::move(answer)));
}

TEST_F(ConfirmLayerTest, KeyboardFocusStaysInsideTheDialog) {
    auto answer = confirm(field, QStringLiteral("Sign out?"), QStringLiteral("You can sign in again."),
                          QStringLiteral("Sign out"));
    ASSERT_NE(dialog(), nullptr);
    EXPECT_EQ(button("confirmAction")->kind(), ButtonKind::primary);
    QWidget* cancel = button("confirmCancel");
    QWidget* action = button("confirmAction");

    std::vector<QWidget*> visited;
    // Five Tabs over two buttons go round more than twice, so a focus chain that leaked to the
    // field or to the button behind would show up in the list.
    for (int i = 0; i < 5; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited.push_back(QApplication::focusWidget());
    }
    EXPECT_EQ(visited, (std::vector<QWidget*>{cancel, action, cancel, action, cancel}));

    // Focus asked for behind the dialog is taken back into it.
    field->setFocus();
    EXPECT_FALSE(field->hasFocus());
    // The dialog's parent is the layer that holds the focus. isAncestorOf() is false for the
    // widget itself, hence the second half for focus resting on the layer.
    EXPECT_TRUE(dialog()->parentWidget()->isAncestorOf(QApplication::focusWidget()) ||
                QApplication::focusWidget() == dialog()->parentWidget());

    // Two Tabs reach the action from a point ahead of both buttons, by way of cancel; starting on
    // cancel they would end on cancel again.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), action);
    QTest::keyClick(action, Qt::Key_Return);
    EXPECT_TRUE(runTask(std::move(answer)));
}

// Assistive technology reaches nothing behind the dialog, not even through an interface it kept from
// before the dialog opened, and everything again once it has closed.
TEST_F(ConfirmLayerTest, ControlsBehindTheDialogAreOutOfReachOfAssistiveTechnology) {
    auto* page = window.add(new QWidget);
    auto* signOut = new VButton(QStringLiteral("Sign out"), ButtonKind::secondary, page);
    int signOuts = 0;
    signOut->setAction([&] { ++signOuts; });
    // Fetched before the dialog opens and used throughout, as a screen reader may do. It stays
    // valid because signOut outlives the dialog.
    QAccessibleInterface* kept = QAccessible::queryAccessibleInterface(signOut);
    ASSERT_FALSE(kept->actionInterface()->actionNames().isEmpty());
    auto answer = confirm(field, QStringLiteral("Sign out of Vesko?"),
                          QStringLiteral("You can sign in again."), QStringLiteral("Sign out"));
    kept->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(signOuts, 0);
    EXPECT_TRUE(kept->actionInterface()->actionNames().isEmpty());
    // The container is marked invisible and also reports no children, so neither walking the tree
    // nor reading states leads to the button.
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(page)->state().invisible);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(page)->childCount(), 0);
    EXPECT_FALSE(QAccessible::queryAccessibleInterface(dialog())->state().invisible);

    QTest::keyClick(window.windowHandle(), Qt::Key_Escape);
    EXPECT_FALSE(runTask(std::move(answer)));
    // Checked straight after the answer with no wait, so the page has to be reachable again by the
    // time the task completes.
    EXPECT_FALSE(QAccessible::queryAccessibleInterface(page)->state().invisible);
    kept->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // One and not two: the press made while the dialog was open must not be carried out late.
    EXPECT_EQ(signOuts, 1);
}

TEST_F(ConfirmLayerTest, ClickingInsideTheDialogOffItsButtonsDoesNotDismiss) {
    auto answer = confirm(field, QStringLiteral("Sign out?"), QStringLiteral("You can sign in again."),
                          QStringLiteral("Sign out"));
    const QPoint inside = dialog()->mapTo(&window, QPoint(10, 10));
    clickWindowAt(inside);
    // Lets a dismissal that was merely queued by the click run before the dialog is looked for.
    QCoreApplication::processEvents();
    EXPECT_NE(dialog(), nullptr);
    QTest::mouseClick(button("confirmCancel"), Qt::LeftButton);
    EXPECT_FALSE(runTask(std::move(answer)));
}

TEST_F(ConfirmLayerTest, ClosingTheWindowAnswersFalse) {
    // A second window on the heap, so that it can be destroyed mid-test while the fixture's own
    // window lives on.
    auto* other = new KitWindow;
    auto* context = other->add(new QLineEdit);
    other->show();
    auto answer =
        confirm(context, QStringLiteral("Quit?"), QStringLiteral("Really."), QStringLiteral("Quit"));
    // Destroys the context widget and the window while the question is open. The task must still
    // finish, with false, or its caller would wait for good.
    delete other;
    EXPECT_FALSE(runTask(std::move(answer)));
}

} // namespace
} // namespace vesko
