/*
 * Checks how OverlayHost stacks layers over a real, active window, how they take clicks and focus,
 * and how a layer hands back an answer. SetUp builds the sidebar and page and registers the page
 * area; a test then pushes layers with pushLayer() and probes them with clicks sent through the
 * window, focus requests and Tab. The tap counters show which button a click really reached.
 * Buttons are found again by object name, so names have to stay unique within the window.
 */
#include "tests/support/run_task.h"
#include "vesko_desktop/ui/controls/buttons.h"
#include "vesko_desktop/ui/message_bar.h"
#include "vesko_desktop/ui/overlay_host.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace vesko {
namespace {

using testing::runTask;

// A window shaped like the shell: a sidebar column beside a registered page area, each with a button
// that counts its taps and a text field.
class LayersTest : public ::testing::Test {
protected:
    // The page area is registered before a test can push a layer anchored to it. The window has to
    // be active, since hasFocus() is false in an inactive one, and the focus starts in the sidebar
    // so that tests can tell whether a layer moved it.
    void SetUp() override {
        window.setObjectName(QStringLiteral("layersWindow"));
        window.resize(640, 420);
        auto* row = new QHBoxLayout(&window);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        sidebar = new QWidget;
        sidebar->setFixedWidth(200);
        page = new QWidget;
        row->addWidget(sidebar);
        row->addWidget(page, 1);
        sideButton = addButton(sidebar, "side", &sideTaps);
        sideField = addField(sidebar);
        pageButton = addButton(page, "page", &pageTaps);
        pageField = addField(page);
        OverlayHost::of(&window)->setPageArea(page);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        sideField->setFocus();
    }

    // Creates the column's layout on first use, so it has to run before addField(), which expects
    // one. The action keeps the pointer to the counter, which must live as long as the button can
    // be tapped.
    VButton* addButton(QWidget* column, const char* name, int* taps) {
        if (!column->layout()) {
            new QVBoxLayout(column);
        }
        auto* button = new VButton(QString::fromLatin1(name));
        button->setObjectName(QLatin1String(name));
        button->setAction([taps] { ++*taps; });
        column->layout()->addWidget(button);
        return button;
    }

    QLineEdit* addField(QWidget* column) {
        auto* field = new QLineEdit;
        column->layout()->addWidget(field);
        return field;
    }

    // Content with one button, laid over an anchor in a band.
    OverlayLayer* pushLayer(LayerAnchor anchor, LayerBand band, const char* name, int* taps,
                            LayerPlacement placement = LayerPlacement::fill) {
        // The content is named after the button with "Content" added, so "sheet" gives
        // "sheetContent" and both can be looked up separately.
        auto* content = new QWidget;
        content->setObjectName(QStringLiteral("%1Content").arg(QLatin1String(name)));
        addButton(content, name, taps);
        // The cast holds because addButton() has just given the content a QVBoxLayout. The stretch
        // takes the spare height, leaving the button at the top.
        static_cast<QVBoxLayout*>(content->layout())->addStretch(1);
        return OverlayHost::of(&window)->push(
            content,
            LayerOptions{.dismissible = false, .placement = placement, .anchor = anchor, .band = band});
    }

    // A click delivered through the window, landing on whatever is on top at that point.
    void clickAt(QWidget* widget) {
        // An event sent to the widget itself would reach it even when covered; here the widget
        // only supplies the position.
        QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {},
                          widget->mapTo(&window, widget->rect().center()));
    }

    // Each press goes to the widget that has the focus at that moment, so something must have it
    // before the first one. The result lists where the focus landed after each press, without the
    // starting point.
    std::vector<QWidget*> tabThrough(int presses) {
        std::vector<QWidget*> visited;
        for (int i = 0; i < presses; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            visited.push_back(QApplication::focusWidget());
        }
        return visited;
    }

    VButton* button(const char* name) const { return window.findChild<VButton*>(QLatin1String(name)); }

    QWidget window;
    QWidget* sidebar = nullptr;
    QWidget* page = nullptr;
    VButton* sideButton = nullptr;
    QLineEdit* sideField = nullptr;
    VButton* pageButton = nullptr;
    QLineEdit* pageField = nullptr;
    int sideTaps = 0;
    int pageTaps = 0;
    int sheetTaps = 0;
    int dialogTaps = 0;
    int blockingTaps = 0;
};

TEST_F(LayersTest, APageSheetCoversThePageAndLeavesTheSidebarUsable) {
    OverlayLayer* sheet = pushLayer(LayerAnchor::pageArea, LayerBand::pageSheet, "sheet", &sheetTaps);
    // The page's rect starts at (0, 0), so this holds only for a layer placed in the page's own
    // coordinates; in the window's it would start at x = 200.
    EXPECT_EQ(sheet->geometry(), page->rect());
    EXPECT_TRUE(sideField->hasFocus()) << "focus beside the sheet stays where it was";

    clickAt(pageButton);
    clickAt(sideButton);
    EXPECT_EQ(pageTaps, 0);
    EXPECT_EQ(sideTaps, 1);

    // A direct setFocus() on a covered field must not get past the sheet either: the focus ends up
    // in the sheet instead.
    pageField->setFocus();
    EXPECT_FALSE(pageField->hasFocus());
    EXPECT_TRUE(sheet->isAncestorOf(QApplication::focusWidget()) || sheet->hasFocus());
    sideField->setFocus();
    EXPECT_TRUE(sideField->hasFocus());

    // Tab goes round the sidebar and the sheet and never into the covered page.
    sideButton->setFocus(Qt::TabFocusReason);
    // Three stops and six presses make two full rounds, so a stop that turns up only on the second
    // one is caught too.
    const auto visited = tabThrough(6);
    const std::vector<QWidget*> round{sideField, button("sheet"), sideButton};
    EXPECT_EQ(visited, (std::vector<QWidget*>{round[0], round[1], round[2], round[0], round[1], round[2]}));

    // The sheet follows the page area's size.
    window.resize(720, 480);
    EXPECT_EQ(sheet->geometry(), page->rect());
}

TEST_F(LayersTest, AWindowDialogBlocksEverythingAndTabCyclesInsideIt) {
    pushLayer(LayerAnchor::pageArea, LayerBand::pageSheet, "sheet", &sheetTaps);
    OverlayLayer* dialog =
        pushLayer(LayerAnchor::window, LayerBand::dialog, "dialog", &dialogTaps, LayerPlacement::centered);
    EXPECT_EQ(OverlayHost::of(&window)->activeLayer(LayerAnchor::window), dialog);
    EXPECT_TRUE(dialog->hasFocus());

    clickAt(sideButton);
    clickAt(button("sheet"));
    EXPECT_EQ(sideTaps + sheetTaps, 0);
    sideField->setFocus();
    EXPECT_FALSE(sideField->hasFocus());

    // With one button in the dialog, each Tab has to come back to it.
    EXPECT_EQ(tabThrough(3), (std::vector<QWidget*>(3, button("dialog"))));
    QTest::keyClick(button("dialog"), Qt::Key_Space);
    EXPECT_EQ(dialogTaps, 1);

    // Once the dialog is gone, the sheet is the page's active layer again and the sidebar is usable.
    dialog->close();
    clickAt(sideButton);
    EXPECT_EQ(sideTaps, 1);
    clickAt(button("sheet"));
    EXPECT_EQ(sheetTaps, 1);
}

TEST_F(LayersTest, ABlockingLayerStaysOnTopOfWhatIsPushedLater) {
    // Pushed first on purpose: with stacking by order alone, the dialog and the message bar would
    // end up above it.
    OverlayLayer* blocking = pushLayer(LayerAnchor::window, LayerBand::blocking, "blocking", &blockingTaps);
    OverlayLayer* dialog =
        pushLayer(LayerAnchor::window, LayerBand::dialog, "dialog", &dialogTaps, LayerPlacement::centered);
    OverlayHost* host = OverlayHost::of(&window);
    host->showMessage(QStringLiteral("Saved"));
    EXPECT_EQ(host->activeLayer(LayerAnchor::window), blocking);

    // The dialog and the message bar lie under the blocking layer: clicks on them reach it.
    for (QWidget* under :
         {static_cast<QWidget*>(button("dialog")), static_cast<QWidget*>(host->messageBar())}) {
        // childAt() gives the topmost widget at that point, which has to belong to the blocking
        // layer. This also covers the message bar, which has no tap counter here.
        EXPECT_TRUE(blocking->isAncestorOf(window.childAt(under->mapTo(&window, under->rect().center()))));
        clickAt(under);
    }
    EXPECT_EQ(dialogTaps, 0);
    button("dialog")->setFocus();
    EXPECT_FALSE(button("dialog")->hasFocus());

    // A widget the window gains later still lies under the blocking layer.
    auto* late = new VButton(QStringLiteral("Late"), ButtonKind::secondary, &window);
    int lateTaps = 0;
    late->setAction([&] { ++lateTaps; });
    // Qt puts a new child on top of its siblings, so the layer has to come back above it for the
    // click to miss.
    late->setGeometry(10, 10, 80, 30);
    late->show();
    clickAt(late);
    EXPECT_EQ(lateTaps, 0);

    blocking->close();
    EXPECT_EQ(host->activeLayer(LayerAnchor::window), dialog);
    clickAt(button("dialog"));
    EXPECT_EQ(dialogTaps, 1);
}

TEST_F(LayersTest, APageSheetStaysAboveAPageShownAfterIt) {
    pageField->setFocus();
    OverlayLayer* sheet =
        pushLayer(LayerAnchor::pageArea, LayerBand::pageSheet, "sheet", &sheetTaps, LayerPlacement::top);
    EXPECT_TRUE(sheet->hasFocus()) << "focus on the covered page moves into the sheet";
    int freshTaps = 0;
    auto* fresh = new VButton(QStringLiteral("Fresh"), ButtonKind::secondary, page);
    fresh->setAction([&] { ++freshTaps; });
    // Covers the page down to its last 40 pixels, and so lies over the sheet's area unless the
    // sheet is raised again.
    fresh->setGeometry(page->rect().adjusted(0, 0, 0, -40));
    fresh->show();
    clickAt(fresh);
    EXPECT_EQ(freshTaps, 0);
    EXPECT_EQ(window.findChild<QWidget*>(QStringLiteral("sheetContent"))->y(), 0)
        << "a top sheet hangs from the top edge";
}

TEST_F(LayersTest, ALayerAnswersOnceAndClosesWithItsAnswer) {
    OverlayLayer* layer = pushLayer(LayerAnchor::window, LayerBand::dialog, "dialog", &dialogTaps);
    QPointer<OverlayLayer> guard(layer);
    // The 0 is the answer for a layer that goes away unanswered. The action is in place once
    // awaitLayer() returns, so the click can come before runTask(). Of the two answers only the
    // first, 7, may count.
    auto answer = awaitLayer(layer, 0, [this](const LayerAnswer<int>& give) {
        button("dialog")->setAction([give] {
            give(7);
            give(8);
        });
    });
    QTest::mouseClick(button("dialog"), Qt::LeftButton);
    EXPECT_EQ(runTask(std::move(answer)), 7);
    // The layer may be destroyed a little after its answer arrives, so its end is waited for
    // through the guarded pointer.
    EXPECT_TRUE(QTest::qWaitFor([&] { return guard.isNull(); }, 1000));
    EXPECT_TRUE(sideField->hasFocus()) << "focus goes back to where it was";
}

TEST_F(LayersTest, ALayerWhoseAnchorGoesAwayAnswersUnanswered) {
    OverlayLayer* sheet = pushLayer(LayerAnchor::pageArea, LayerBand::pageSheet, "sheet", &sheetTaps);
    auto answer = awaitLayer(sheet, QStringLiteral("gone"), [](const LayerAnswer<QString>&) {});
    // Deleting the anchor takes the sheet with it while the answer is still pending. The waiting
    // task must then end with its fallback, and the host must no longer report a layer there.
    delete page;
    page = nullptr;
    EXPECT_EQ(runTask(std::move(answer)), QStringLiteral("gone"));
    EXPECT_EQ(OverlayHost::of(&window)->activeLayer(LayerAnchor::pageArea), nullptr);
}

} // namespace
} // namespace vesko
