/*
 * Checks rows of widgets that are matched to a list by id: a row whose id stays keeps its widget,
 * a new id gets a new one, and a gone id's row is deleted. The fixture's show passes the list to
 * reconcile with three functions, which give the id, create a row and count it, and set its title.
 * The tests then compare the creation count, the row found for an id, the layout order and the Tab
 * order. `rows` starts without a layout, so a test has to assign one built on the group's layout
 * before it calls show.
 */
#include "tests/support/kit_window.h"
#include "vesko_desktop/ui/controls/group.h"
#include "vesko_desktop/ui/controls/keyed_rows.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace vesko {
namespace {

struct Site {
    QString id;
    QString label;
};

// A row with a field of its own, so that focus and typed text are visible to the test.
class SiteRow : public GroupRow {
public:
    SiteRow() { setTrailing(field = new QLineEdit); }
    QLineEdit* field;
};

class KeyedRowsTest : public ::testing::Test {
protected:
    void SetUp() override {
        group = window.add(new Group);
        window.showActive();
    }

    void show(const std::vector<Site>& sites) {
        rows.reconcile(
            sites, [](const Site& site) { return site.id; },
            [this](const Site&) {
                ++created;
                return new SiteRow;
            },
            [](SiteRow* row, const Site& site) { row->setTitle(site.label); });
    }

    std::vector<QString> titlesInLayoutOrder() const {
        std::vector<QString> titles;
        for (int i = 0; i < group->rowLayout()->count(); ++i) {
            titles.push_back(
                static_cast<SiteRow*>(group->rowLayout()->itemAt(i)->widget())->titleLabel()->text());
        }
        return titles;
    }

    testing::KitWindow window;
    Group* group = nullptr;
    KeyedRows<QString, SiteRow> rows{nullptr};
    int created = 0;
};

TEST_F(KeyedRowsTest, ARowKeepsItsWidgetFocusAndTextWhenTheListAroundItChanges) {
    rows = KeyedRows<QString, SiteRow>(group->rowLayout());
    show({{"a", "a.com"}, {"b", "b.com"}, {"c", "c.com"}});
    ASSERT_EQ(created, 3);
    // A QPointer turns null when its widget is deleted, which is how the test later sees that a's
    // row is gone.
    QPointer<SiteRow> b = rows.row("b");
    QPointer<SiteRow> a = rows.row("a");
    b->field->setFocus();
    QTest::keyClicks(b->field, "typed");

    // One update does everything at once: a goes, d arrives, b and c change places and b is
    // renamed. Only d needs a new widget, so the count goes from 3 to 4.
    show({{"d", "d.org"}, {"c", "c.com"}, {"b", "b.net"}});
    EXPECT_EQ(created, 4);
    EXPECT_EQ(rows.row("b"), b.data());
    EXPECT_TRUE(b->field->hasFocus());
    EXPECT_EQ(b->field->text(), QStringLiteral("typed"));
    EXPECT_EQ(b->titleLabel()->text(), QStringLiteral("b.net"));
    EXPECT_EQ(titlesInLayoutOrder(), (std::vector<QString>{"d.org", "c.com", "b.net"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return a.isNull(); }, 1000)) << "a gone id's row is deleted";
}

TEST_F(KeyedRowsTest, ARepeatedIdIsShownOnce) {
    rows = KeyedRows<QString, SiteRow>(group->rowLayout());
    show({{"a", "first"}, {"b", "b.com"}, {"a", "again"}});
    EXPECT_EQ(created, 2);
    EXPECT_EQ(titlesInLayoutOrder(), (std::vector<QString>{"first", "b.com"}));
}

TEST_F(KeyedRowsTest, RowsStartAfterTheItemsBeforeThem) {
    auto* header = new QWidget;
    group->addRow(header);
    // The 1 is the number of layout items that come before the rows. The header keeps index 0, and
    // the swap in the second show stays within indexes 1 and 2.
    rows = KeyedRows<QString, SiteRow>(group->rowLayout(), 1);
    show({{"a", "a.com"}, {"b", "b.com"}});
    show({{"b", "b.com"}, {"a", "a.com"}});
    EXPECT_EQ(group->rowLayout()->itemAt(0)->widget(), header);
    EXPECT_EQ(group->rowLayout()->itemAt(1)->widget(), rows.row("b"));
    EXPECT_EQ(group->rowLayout()->itemAt(2)->widget(), rows.row("a"));
}

// Rows join the window after the fields around them, yet Tab visits them where they are shown, also
// after they are added, removed and reordered.
TEST_F(KeyedRowsTest, TabFollowsTheRowsAsShown) {
    rows = KeyedRows<QString, SiteRow>(group->rowLayout());
    auto* after = window.add(new QLineEdit);
    auto* before = new QLineEdit;
    // Created last but placed first, so the order of creation differs from the order on screen.
    window.column()->insertWidget(0, before);
    const auto tabOrderFrom = [&](QWidget* start) {
        QCoreApplication::processEvents(); // widgets added to a shown window show on the next turn
        std::vector<QWidget*> order;
        start->setFocus(Qt::TabFocusReason);
        // A full round is five stops: three rows, after and before. The limit of six ends the loop
        // when the focus never returns to the start, and still lets one stop too many show up in
        // the result.
        for (QWidget* at = QApplication::focusWidget(); order.size() < 6; at = QApplication::focusWidget()) {
            QTest::keyClick(at, Qt::Key_Tab);
            order.push_back(QApplication::focusWidget());
            if (order.back() == start) {
                break;
            }
        }
        return order;
    };

    show({{"a", "a.com"}, {"b", "b.com"}, {"c", "c.com"}});
    EXPECT_EQ(tabOrderFrom(before), (std::vector<QWidget*>{rows.row("a")->field, rows.row("b")->field,
                                                           rows.row("c")->field, after, before}));
    // Removes b, adds d and puts c ahead of a, so a Tab chain left over from the first list would
    // fail.
    show({{"c", "c.com"}, {"a", "a.com"}, {"d", "d.com"}});
    EXPECT_EQ(tabOrderFrom(before), (std::vector<QWidget*>{rows.row("c")->field, rows.row("a")->field,
                                                           rows.row("d")->field, after, before}));
}

} // namespace
} // namespace vesko
