/*
 * Measures a label, changes it, then measures it again to check that kept sizes are dropped. A
 * table of changes is applied to fresh labels, so a stale size would show up as one that has not
 * grown.
 */
#include "vesko_desktop/ui/controls/text_label.h"

#include <QFont>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace vesko {
namespace {

// A label keeps its measurements between questions; every change that moves its text must drop them.
TEST(TextLabelTest, MeasurementsFollowEveryChangeThatMovesTheText) {
    struct Case {
        const char* change;
        std::function<void(TextLabel&)> apply;
    };
    const std::vector<Case> cases{
        {"longer text",
         [](TextLabel& label) { label.setText("Weekdays from nine to five and Saturday mornings"); }},
        {"larger style", [](TextLabel& label) { label.setTextStyle(textStyles::pageTitle); }},
        {"wider font",
         [](TextLabel& label) {
             QFont font = label.font();
             font.setLetterSpacing(QFont::AbsoluteSpacing, 4);
             label.setFont(font);
         }},
    };
    for (const Case& testCase : cases) {
        TextLabel label("Weekdays from nine to five", textStyles::body);
        const QSize natural = label.sizeHint();
        const int wrappedHeight = label.heightForWidth(120);
        // The height question in between must not disturb the natural size, so the same answer is
        // expected again before the change.
        ASSERT_EQ(label.sizeHint(), natural);
        testCase.apply(label);
        EXPECT_GT(label.sizeHint().width(), natural.width()) << testCase.change;
        EXPECT_GT(label.heightForWidth(120), wrappedHeight) << testCase.change;
    }

    // The line limit stands outside the table because it shrinks the label, where the table's
    // changes make it grow.
    TextLabel label("Weekdays from nine to five", textStyles::body);
    const int wrappedHeight = label.heightForWidth(120);
    label.setMaximumLines(1);
    EXPECT_LT(label.heightForWidth(120), wrappedHeight) << "a limit on lines";
}

} // namespace
} // namespace vesko
