#include "vesko_desktop/ui/controls/text_label.h"

#include <QApplication>
#include <QEvent>
#include <QFont>
#include <QVBoxLayout>
#include <QWidget>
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
        ASSERT_EQ(label.sizeHint(), natural);
        testCase.apply(label);
        EXPECT_GT(label.sizeHint().width(), natural.width()) << testCase.change;
        EXPECT_GT(label.heightForWidth(120), wrappedHeight) << testCase.change;
    }

    TextLabel label("Weekdays from nine to five", textStyles::body);
    const int wrappedHeight = label.heightForWidth(120);
    label.setMaximumLines(1);
    EXPECT_LT(label.heightForWidth(120), wrappedHeight) << "a limit on lines";
}

// Counts the times the window's layouts are asked to run again.
class LayoutRequests : public QObject {
public:
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        count += event->type() == QEvent::LayoutRequest ? 1 : 0;
        return false;
    }
};

// A shown label asks its layout again only when what the layout reads of it changed: a state that
// renames one row must not send every label's layout round again.
TEST(TextLabelTest, OnlyAChangedSizeAsksTheLayoutAgain) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* wrapped = new TextLabel("Weekdays, 09:00–17:00 and weekends", textStyles::body);
    auto* single = new TextLabel("Work 10", textStyles::body);
    single->setSingleLine(true);
    layout->addWidget(wrapped);
    layout->addWidget(single);
    window.resize(140, 200);
    window.show();
    QApplication::processEvents();
    QApplication::sendPostedEvents(&window, QEvent::LayoutRequest);
    LayoutRequests requests;
    window.installEventFilter(&requests);

    // Other digits measure the same.
    wrapped->setText("Weekdays, 08:00–16:00 and weekends");
    single->setText("Work 11");
    QApplication::sendPostedEvents(&window, QEvent::LayoutRequest);
    EXPECT_EQ(requests.count, 0);

    single->setText("Work and a lot more");
    QApplication::sendPostedEvents(&window, QEvent::LayoutRequest);
    EXPECT_EQ(requests.count, 1);
    wrapped->setText("Weekdays from nine to five and Saturday mornings");
    QApplication::sendPostedEvents(&window, QEvent::LayoutRequest);
    EXPECT_EQ(requests.count, 2);
}

} // namespace
} // namespace vesko
