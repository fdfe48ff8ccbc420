#include "tests/support/kit_window.h"
#include "vesko_desktop/ui/controls/page.h"

#include <QHash>
#include <QScrollBar>
#include <QStringList>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

namespace vesko {
namespace {

// Where each widget was, in its window, every time it was painted.
class PaintedPlaces : public QObject {
public:
    PaintedPlaces() { qApp->installEventFilter(this); }
    ~PaintedPlaces() override { qApp->removeEventFilter(this); }

    QList<QRect> of(const QWidget* widget) const { return m_places.value(widget); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && watched->isWidgetType()) {
            const auto* widget = static_cast<QWidget*>(watched);
            m_places[widget].append(QRect(widget->mapTo(widget->window(), QPoint(0, 0)), widget->size()));
        }
        return false;
    }

private:
    QHash<const QWidget*, QList<QRect>> m_places;
};

// A page of `rows` wrapping notes.
VPage* pageOf(int rows) {
    auto* page = new VPage(new PageTitle(QStringLiteral("Settings"), QStringLiteral("Choose how it looks.")));
    for (int i = 0; i < rows; ++i) {
        page->addContent(new Note(QStringLiteral("A note long enough to wrap once the column is narrow, row %1.")
                                      .arg(i)));
    }
    return page;
}

class VPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        window.column()->setContentsMargins(0, 0, 0, 0);
        window.resize(900, 500);
        shown = window.add(new QWidget);
        window.showActive();
    }

    // Puts the page in the place of the one shown, as the shell opens a page, and lets it settle.
    VPage* open(VPage* page) {
        delete shown;
        shown = window.add(page);
        page->show();
        QTest::qWait(100);
        return page;
    }

    testing::KitWindow window;
    QWidget* shown = nullptr;
};

// Opened in a window on screen, a page that scrolls and is wider than its content is laid out once: its
// first frame shows every part where it stays. Margins and a scroll bar that came a pass later used to
// show the whole page one frame off to the side and narrower.
TEST_F(VPageTest, AnOpenedPageShowsEveryPartWhereItStaysFromItsFirstFrame) {
    const PaintedPlaces painted;
    VPage* page = open(pageOf(30));
    ASSERT_GT(page->verticalScrollBar()->maximum(), 0) << "the page scrolls";

    int parts = 0;
    QStringList moved;
    for (const QWidget* part : page->findChildren<QWidget*>()) {
        const QList<QRect> places = painted.of(part);
        parts += places.isEmpty() ? 0 : 1;
        if (!places.isEmpty() && places.first() != places.last()) {
            moved << QString::fromLatin1(part->metaObject()->className());
        }
    }
    EXPECT_GT(parts, 10);
    EXPECT_TRUE(moved.isEmpty()) << "painted first elsewhere: " << qPrintable(moved.join(QStringLiteral(", ")));
}

// The scroll bar lies over the right margin: the content is as wide whether the page scrolls or not,
// the bar shows only while there is something to scroll, and it follows the wheel.
TEST_F(VPageTest, TheScrollBarLiesOverTheMarginAndFollowsTheWheel) {
    VPage* shortPage = open(pageOf(1));
    const auto overlaid = [](VPage* page) {
        for (QScrollBar* bar : page->findChildren<QScrollBar*>()) {
            if (bar->parentWidget() == page) {
                return bar;
            }
        }
        return static_cast<QScrollBar*>(nullptr);
    };
    ASSERT_NE(overlaid(shortPage), nullptr);
    EXPECT_FALSE(overlaid(shortPage)->isVisible());
    const int shortWidth = shortPage->title()->width();

    VPage* longPage = open(pageOf(30));
    QScrollBar* bar = overlaid(longPage);
    ASSERT_TRUE(bar->isVisible());
    EXPECT_EQ(longPage->title()->width(), shortWidth);
    EXPECT_EQ(longPage->title()->width(), VPage::maxContentWidth);
    EXPECT_EQ(bar->geometry().right(), longPage->rect().right());
    EXPECT_LT(longPage->title()->mapTo(longPage, QPoint(longPage->title()->width(), 0)).x(), bar->x());

    const QPoint inside = longPage->viewport()->rect().center();
    QWheelEvent wheel(inside, longPage->viewport()->mapToGlobal(inside), {}, QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(longPage->viewport(), &wheel);
    EXPECT_GT(longPage->verticalScrollBar()->value(), 0);
    EXPECT_EQ(bar->value(), longPage->verticalScrollBar()->value());

    bar->setValue(bar->maximum());
    EXPECT_EQ(longPage->verticalScrollBar()->value(), longPage->verticalScrollBar()->maximum());
}

} // namespace
} // namespace vesko
