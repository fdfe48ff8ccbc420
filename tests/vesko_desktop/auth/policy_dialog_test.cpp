/*
 * Checks the policy viewer from its text parsing up to the live dialog. The parsing tests call
 * cleanText, parseSpans and policyBlocks directly on short HTML strings. The dialog tests put a
 * document into a fake asset bundle, open the viewer over a shown window and drive it with
 * simulated clicks and keys. Each of them holds the task from open(), waits until isLoading() is
 * false, closes the dialog and then runs that task to its end. The last test uses the document
 * widget without a dialog to check its colours.
 */
#include "tests/support/fake_platform.h"
#include "tests/support/kit_window.h"
#include "tests/support/run_task.h"
#include "vesko_desktop/auth/policy_dialog.h"
#include "vesko_desktop/theme.h"
#include "vesko_desktop/ui/controls/buttons.h"
#include "vesko_desktop/ui/controls/keyboard_highlight.h"
#include "vesko_desktop/ui/controls/spinner.h"
#include "vesko_desktop/ui/controls/text_label.h"

#include <QApplication>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

namespace vesko {
namespace {

using testing::runTask;

// Reduces spans to pairs of text and boldness, which compare with ==, so that one EXPECT_EQ covers
// the number, order and content of a whole span list.
std::vector<std::pair<QString, bool>> flat(const std::vector<PolicySpan>& spans) {
    std::vector<std::pair<QString, bool>> out;
    for (const PolicySpan& span : spans) {
        out.emplace_back(span.text, span.bold);
    }
    return out;
}

TEST(PolicyTextTest, CleanTextRemovesTagsAndDecodesItsEntitiesOnly) {
    // The third case fixes the order of work: tags go first, then &amp; becomes &, and only then
    // do &lt; and &gt; become brackets. So "&amp;lt;tag&amp;gt;" turns into "&lt;tag&gt;" and ends
    // as "<tag>", which stripping tags last would delete. Entities outside the known set, such as
    // &nbsp; and &copy;, stay as written, and only the outer whitespace is trimmed, not line
    // breaks or indents inside.
    const std::pair<const char*, const char*> cases[] = {
        {"  <b>Terms</b> &amp; conditions  ", "Terms & conditions"},
        {"Next &rarr; &bull; &quot;q&quot; it&#39;s", "Next \u2192 \u2022 \"q\" it's"},
        {"&amp;lt;tag&amp;gt;", "<tag>"},
        {"a&nbsp;b &copy;", "a&nbsp;b &copy;"},
        {"line one\n  line two", "line one\n  line two"},
    };
    for (const auto& [html, text] : cases) {
        EXPECT_EQ(cleanText(QString::fromUtf8(html)), QString::fromUtf8(text)) << html;
    }
}

TEST(PolicyTextTest, SpansKeepTheSpacesAroundBoldRuns) {
    using Spans = std::vector<std::pair<QString, bool>>;
    // Trimming applies to the ends of the whole text, not to each span, so the spaces beside the
    // bold word stay with the plain spans and the joined text reads "We never sell & share." The
    // tag opens in capitals and closes in small letters, so matching has to ignore case.
    EXPECT_EQ(flat(parseSpans(QStringLiteral("  We <STRONG>never</strong> sell &amp; share.  "))),
              (Spans{{"We ", false}, {"never", true}, {" sell & share.", false}}));
    EXPECT_EQ(flat(parseSpans(QStringLiteral("<strong>All of it bold</strong>"))),
              (Spans{{"All of it bold", true}}));
    // A tag other than strong is dropped without starting a new span, so the two pieces come out
    // as one.
    EXPECT_EQ(flat(parseSpans(QStringLiteral("<em>plain</em> text"))), (Spans{{"plain text", false}}));
    EXPECT_TRUE(parseSpans(QStringLiteral("   ")).empty());
}

TEST(PolicyTextTest, BlocksFollowTheirTagsInOrder) {
    // Two elements here must yield nothing: the div whose class is not metadata, and the paragraph
    // that holds only spaces. The capital H1 and the id on the h2 check that neither letter case
    // nor attributes hide a block.
    const QString html = QStringLiteral(
        "<H1>Title</H1><div class=\"metadata\">Draft</div><div class=\"note\">not a block</div>"
        "<p>   </p><h2 id=\"s\">Section</h2><ul><li><strong>Bold</strong> item</li></ul><p>Text</p>");
    const auto blocks = policyBlocks(html);
    std::vector<std::pair<PolicyBlockKind, QString>> seen;
    for (const PolicyBlock& block : blocks) {
        seen.emplace_back(block.kind, block.text);
    }
    EXPECT_EQ(seen,
              (std::vector<std::pair<PolicyBlockKind, QString>>{{PolicyBlockKind::title, "Title"},
                                                                {PolicyBlockKind::metadata, "Draft"},
                                                                {PolicyBlockKind::heading, "Section"},
                                                                {PolicyBlockKind::listItem, "Bold item"},
                                                                {PolicyBlockKind::paragraph, "Text"}}));
    // Index 3 is the list item, after title, metadata and heading. Its plain text "Bold item" is
    // these two spans joined.
    EXPECT_EQ(flat(blocks[3].spans),
              (std::vector<std::pair<QString, bool>>{{"Bold", true}, {" item", false}}));
    // Without a known block the list is empty; falling back to the whole text is left to the
    // viewer, as AFailedLoadOffersRetry shows.
    EXPECT_TRUE(policyBlocks(QStringLiteral("<div class=\"note\">Only <i>this</i></div>")).empty());
}

class PolicyDialogTest : public ::testing::Test {
protected:
    PolicyDialogTest() {
        // The window has to be shown before a dialog opens in it, because isVisible() is false for
        // a child of a hidden window.
        window.resize(900, 800);
        window.show();
        assets.assets[QStringLiteral("assets/policies/terms_and_conditions.html")] =
            "<h1>Terms</h1><p>First <strong>bold</strong> words.</p>";
    }

    // Searches anew on each call and at any depth, so it turns null once the dialog is deleted;
    // tests wait for that.
    DesktopPolicyViewerDialog* dialog() const { return window.findChild<DesktopPolicyViewerDialog*>(); }

    // A QCoro task starts running when it is called, so the dialog already exists when this
    // returns. The caller must keep the task to run it to its end after closing.
    QCoro::Task<> open() {
        return DesktopPolicyViewerDialog::show(&window, assets,
                                               QStringLiteral("assets/policies/terms_and_conditions.html"),
                                               QStringLiteral("Terms of Service"));
    }

    QWidget window;
    testing::FakeAssetBundle assets;
};

TEST_F(PolicyDialogTest, ShowsTheDocumentAndClosesByEachWay) {
    const std::vector<std::pair<const char*, std::function<void(DesktopPolicyViewerDialog*)>>> ways{
        {"close icon",
         [](DesktopPolicyViewerDialog* shown) {
             QTest::mouseClick(shown->findChild<VIconButton*>("policyClose"), Qt::LeftButton);
         }},
        {"footer button",
         [](DesktopPolicyViewerDialog* shown) {
             QTest::mouseClick(shown->findChild<VButton*>("policyFooterClose"), Qt::LeftButton);
         }},
        {"Escape",
         [](DesktopPolicyViewerDialog* shown) {
             // focusWidget() is null while no window of the application is active, so the dialog
             // itself is the fallback target.
             QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : shown,
                             Qt::Key_Escape);
         }},
        {"click outside",
         [](DesktopPolicyViewerDialog* shown) {
             QTest::mouseClick(shown->parentWidget(), Qt::LeftButton, {}, QPoint(5, 5));
         }},
    };
    for (const auto& [name, close] : ways) {
        SCOPED_TRACE(name);
        auto showing = open();
        ASSERT_NE(dialog(), nullptr);
        // No event loop turn has passed since open(), so the loading state can still be seen here.
        EXPECT_TRUE(dialog()->isLoading());
        EXPECT_TRUE(dialog()->findChild<Spinner*>("policySpinner")->isVisible());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog()->isLoading(); }, 2000));
        EXPECT_FALSE(dialog()->findChild<Spinner*>("policySpinner")->isVisible());
        auto* content = dialog()->findChild<PolicyDocumentContent*>("policyContent");
        ASSERT_TRUE(content->isVisible());
        EXPECT_EQ(content->scrollArea()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QStringList texts;
        for (const TextLabel* label : content->findChildren<TextLabel*>()) {
            texts.append(label->text());
        }
        // Paragraph labels hold rich text with markup in text(), so their plain words are read
        // from the accessible name instead.
        for (const QLabel* label : content->findChildren<QLabel*>()) {
            texts.append(label->accessibleName());
        }
        EXPECT_TRUE(texts.contains(QStringLiteral("Terms"))) << texts.join('|').toStdString();
        EXPECT_TRUE(texts.contains(QStringLiteral("First bold words."))) << texts.join('|').toStdString();
        close(dialog());
        runTask(std::move(showing), 2000);
        // Deletion may come after the task ends. Without this wait the next round's dialog() could
        // find the old one.
        EXPECT_TRUE(QTest::qWaitFor([&] { return dialog() == nullptr; }, 2000));
    }
}

TEST_F(PolicyDialogTest, AFailedLoadOffersRetry) {
    assets.assets.clear();
    auto showing = open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog()->isLoading(); }, 2000));
    ASSERT_TRUE(dialog()->loadError().has_value());
    // Only the fixed prefix is compared; what follows it depends on how the load failed.
    EXPECT_TRUE(dialog()->loadError()->startsWith(QStringLiteral("Failed to load document: ")));
    EXPECT_TRUE(dialog()->findChild<QWidget*>("policyError")->isVisible());
    EXPECT_FALSE(dialog()->findChild<PolicyDocumentContent*>("policyContent")->isVisible());

    // This document loads but has no block that policyBlocks knows, so the viewer shows its whole
    // cleaned text as one paragraph, hence the single label below.
    assets.assets[QStringLiteral("assets/policies/terms_and_conditions.html")] = "No blocks <b>at all</b>";
    QTest::mouseClick(dialog()->findChild<VButton*>("policyRetry"), Qt::LeftButton);
    // Retry resets both states within the click itself, before any event loop turn.
    EXPECT_TRUE(dialog()->isLoading());
    EXPECT_FALSE(dialog()->loadError().has_value());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog()->isLoading(); }, 2000));
    auto* content = dialog()->findChild<PolicyDocumentContent*>("policyContent");
    ASSERT_TRUE(content->isVisible());
    const auto labels = content->findChildren<QLabel*>();
    ASSERT_EQ(labels.size(), 1);
    EXPECT_EQ(labels[0]->accessibleName(), QStringLiteral("No blocks at all"))
        << "the whole document, tags removed";
    QTest::mouseClick(dialog()->findChild<VButton*>("policyFooterClose"), Qt::LeftButton);
    runTask(std::move(showing), 2000);
}

// The document takes the keys once it has loaded; Tab comes back to it with a ring around it.
TEST_F(PolicyDialogTest, TheKeyboardScrollsTheDocumentAtOnceAndItsStopShowsARing) {
    QString paragraphs;
    for (int i = 0; i < 80; ++i) {
        paragraphs += QStringLiteral("<p>Paragraph %1 of a long document.</p>").arg(i);
    }
    assets.assets[QStringLiteral("assets/policies/terms_and_conditions.html")] =
        QStringLiteral("<h1>Terms</h1>%1").arg(paragraphs).toUtf8();
    // The highlight is one instance for the whole process, so it is reset in case an earlier test
    // left it on.
    KeyboardHighlight::instance()->setActive(false);
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    auto showing = open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog()->isLoading(); }, 2000));
    auto* content = dialog()->findChild<PolicyDocumentContent*>("policyContent");
    QScrollBar* bar = content->scrollArea()->verticalScrollBar();
    // With nothing to scroll, the key checks below would prove nothing.
    ASSERT_GT(bar->maximum(), 0);
    // Sent to the window, not to a widget, so Qt passes the key to whatever has the focus. That
    // shows the document got it without a click.
    QTest::keyClick(window.windowHandle(), Qt::Key_PageDown);
    const int paged = bar->value();
    EXPECT_GT(paged, 0);
    QTest::keyClick(window.windowHandle(), Qt::Key_Down);
    EXPECT_GT(bar->value(), paged);

    auto* ring = content->findChild<ScrollFocusRing*>();
    ASSERT_NE(ring, nullptr);
    EXPECT_FALSE(ring->shown()) << "focus given without the keyboard";
    // Other stops lie between, so Tab is pressed until the ring appears, three times at most.
    for (int i = 0; i < 3 && !ring->shown(); ++i) {
        QTest::keyClick(window.windowHandle(), Qt::Key_Tab);
    }
    EXPECT_TRUE(ring->shown());
    EXPECT_TRUE(content->scrollArea()->hasFocus());
    EXPECT_TRUE(testing::focusRingShows(content, dialog()));
    QTest::keyClick(window.windowHandle(), Qt::Key_Escape);
    runTask(std::move(showing), 2000);
}

// A theme switch recolours the paragraphs in place: the same labels, with the new theme's text colour.
TEST(PolicyDocumentTest, AThemeSwitchRecoloursTheParagraphsInPlace) {
    ThemeController theme(nullptr);
    // With no transition time the new colours are in place as soon as setMode() returns.
    theme.setSwitchDuration(0);
    PolicyDocumentContent content;
    content.setDocument(QStringLiteral("<h1>Terms</h1><p>First <strong>bold</strong> words.</p>"));
    const auto paragraph = [&] { return content.findChild<QLabel*>(); };
    QLabel* before = paragraph();
    ASSERT_NE(before, nullptr);
    // The colour of bold words is written into the label's rich text as alpha, red, green and
    // blue, "#ffffffff" for white, so it can be searched for in text().
    const QString darkBold = QColor(Qt::white).name(QColor::HexArgb);
    EXPECT_FALSE(before->text().contains(darkBold));

    theme.setMode(ThemeMode::dark);
    EXPECT_EQ(paragraph(), before) << "not rebuilt";
    EXPECT_TRUE(before->text().contains(darkBold)) << before->text().toStdString();
}

} // namespace
} // namespace vesko
