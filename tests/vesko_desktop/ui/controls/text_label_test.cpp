#include "vesko_desktop/ui/controls/text_label.h"

#include <QApplication>
#include <QEvent>
#include <QFont>
#include <QImage>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>
#include <cmath>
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

// Where a painted label put ink: in how many of its `bands` (equal slices from the top, one per line)
// and between which columns.
struct Ink {
    int bands = 0;
    int left = -1;
    int right = -1;
};

Ink inkOf(TextLabel& label, int bands) {
    QImage image(label.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    label.render(&image, {}, {}, QWidget::RenderFlags());
    Ink ink;
    std::vector<bool> inked(static_cast<std::size_t>(bands), false);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) > 64) {
                inked[static_cast<std::size_t>(y * bands / image.height())] = true;
                ink.left = ink.left < 0 ? x : std::min(ink.left, x);
                ink.right = std::max(ink.right, x);
            }
        }
    }
    ink.bands = static_cast<int>(std::count(inked.begin(), inked.end(), true));
    return ink;
}

// Lines that fit are painted as measured, the rest cut: every way a label lays out its text paints the
// lines it counted, inside its width, where its alignment puts them.
TEST(TextLabelTest, PaintsTheLinesItMeasuredWithinItsWidth) {
    struct Case {
        const char* name;
        QString text;
        bool singleLine;
        int maximumLines;
        Qt::Alignment alignment;
        int width;
        // 0 for as many as the label measured at its width, which must be more than one.
        int lines;
    };
    const QString sentence = QStringLiteral("Weekdays from nine to five and Saturday mornings");
    const std::vector<Case> cases{
        {"fits on one line", "Work", false, 0, Qt::AlignLeft, 200, 1},
        {"wraps", sentence, false, 0, Qt::AlignLeft, 120, 0},
        {"hard breaks", "Work\nEvenings\nWeekends", false, 0, Qt::AlignLeft, 200, 3},
        {"cut to a line", sentence, true, 0, Qt::AlignLeft, 120, 1},
        {"cut after two lines", sentence, false, 2, Qt::AlignLeft, 120, 2},
        {"centred", "Work", false, 0, Qt::AlignHCenter, 200, 1},
        {"right", "Work", true, 0, Qt::AlignRight, 200, 1},
    };
    for (const Case& testCase : cases) {
        TextLabel label(testCase.text, textStyles::body);
        label.setSingleLine(testCase.singleLine);
        label.setMaximumLines(testCase.maximumLines);
        label.setAlignment(testCase.alignment);
        label.resize(testCase.width,
                     testCase.singleLine ? label.sizeHint().height() : label.heightForWidth(testCase.width));
        const int measured = static_cast<int>(
            std::lround(label.height() / static_cast<double>(label.minimumSizeHint().height())));
        if (testCase.lines == 0) {
            ASSERT_GT(measured, 1) << testCase.name;
        }
        const int lines = testCase.lines == 0 ? measured : testCase.lines;
        ASSERT_EQ(measured, lines) << testCase.name;
        const Ink ink = inkOf(label, lines);
        EXPECT_EQ(ink.bands, lines) << testCase.name;
        EXPECT_GE(ink.left, 0) << testCase.name;
        EXPECT_LT(ink.right, testCase.width) << testCase.name;
        const int before = ink.left;
        const int after = testCase.width - 1 - ink.right;
        if (testCase.alignment & Qt::AlignHCenter) {
            EXPECT_NEAR(before, after, 2) << testCase.name;
        } else if (testCase.alignment & Qt::AlignRight) {
            EXPECT_LT(after, 3) << testCase.name;
            EXPECT_GT(before, testCase.width / 2) << testCase.name;
        } else {
            EXPECT_LT(before, 3) << testCase.name;
        }
    }
}

} // namespace
} // namespace vesko
