// One drag move on a full week in the schedule editor, against painting the empty grid. A move must
// cost about what the bare grid costs: it repaints only the rectangles whose look changed, runs no
// layout pass, and the grid, tint and hatching come from painters that redraw only when their inputs
// change. Both sides go through the real repaint path of a shown window (widget update, the repaint
// manager, the paint event and the backing store).

#include "vesko_desktop/ui/schedule_editor.h"

#include <QApplication>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <benchmark/benchmark.h>
#include <memory>

namespace vesko {
namespace {

const QDateTime kNow(QDate(2026, 1, 7), QTime(10, 30));

// Ten 45-minute blocks a day, two hours apart: 70 in all.
Schedule fullWeek() {
    std::vector<ScheduleBlock> blocks;
    for (int day = 1; day <= 7; ++day) {
        for (int k = 0; k < 10; ++k) {
            blocks.emplace_back(day, 30 + k * 120, 75 + k * 120);
        }
    }
    return Schedule(std::move(blocks));
}

std::vector<OtherSchedule> others() {
    return {{QStringLiteral("Evenings"), Schedule::weekly({1, 2, 3, 4, 5, 6, 7}, 1080, 1380)},
            {QStringLiteral("Mornings"), Schedule::weekly({1, 2, 3, 4, 5, 6, 7}, 360, 540)},
            {QStringLiteral("Deep reading"), Schedule::weekly({2, 4, 6}, 600, 780)}};
}

// Counts the canvas's paint events, to be sure every iteration painted.
class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++paints;
        }
        return false;
    }
};

// An editor open over a shown window, its canvas scrolled to the top.
struct OpenEditor {
    std::unique_ptr<QWidget> window;
    std::optional<QCoro::Task<std::optional<ScheduleChoice>>> pending;
    ScheduleEditor* editor = nullptr;
    ScheduleCanvas* canvas = nullptr;
    PaintCounter counter;

    OpenEditor(Schedule initial, std::vector<OtherSchedule> overlay) {
        window = std::make_unique<QWidget>();
        window->resize(1120, 860);
        window->show();
        pending.emplace(showScheduleEditor(window.get(), kNow, std::move(overlay), QStringLiteral("Work"),
                                           std::move(initial)));
        editor = window->findChild<ScheduleEditor*>();
        canvas = editor->canvas();
        settle();
        editor->scrollArea()->verticalScrollBar()->setValue(0);
        settle();
        canvas->installEventFilter(&counter);
    }

    ~OpenEditor() {
        editor->cancel();
        settle();
    }

    static void settle() {
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents();
        }
    }

    // Runs the repaint the pending updates ask for, now.
    static void repaintNow() { QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest); }

    void send(QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons held) {
        QMouseEvent event(type, at, canvas->mapToGlobal(at), button, held, Qt::NoModifier);
        QApplication::sendEvent(canvas, &event);
    }

    QPointF point(int day, int minute) const {
        return {(day - 0.5) * canvas->width() / 7.0, ScheduleGridGeometry::yOf(minute)};
    }
};

void BM_DragMove(benchmark::State& state) {
    OpenEditor open(fullWeek(), others());
    if (auto* toggle = open.editor->findChild<Pressable*>(QStringLiteral("showOthersText"))) {
        toggle->activate();
    }
    open.settle();
    // Hold Tuesday's 10:30 block by its body and drag it about.
    open.send(QEvent::MouseMove, open.point(2, 650), Qt::NoButton, Qt::NoButton);
    open.send(QEvent::MouseButtonPress, open.point(2, 650), Qt::LeftButton, Qt::LeftButton);
    open.send(QEvent::MouseMove, open.point(2, 660), Qt::NoButton, Qt::LeftButton);
    OpenEditor::repaintNow();
    if (!open.editor->state().dragging() || !open.editor->state().showOthers()) {
        state.SkipWithError("the drag did not start");
        return;
    }
    const QPointF targets[] = {open.point(3, 400), open.point(4, 560)};
    int paintsBefore = open.counter.paints;
    long moves = 0;
    for (auto _ : state) {
        open.send(QEvent::MouseMove, targets[moves % 2], Qt::NoButton, Qt::LeftButton);
        OpenEditor::repaintNow();
        ++moves;
    }
    if (open.counter.paints - paintsBefore < moves) {
        state.SkipWithError("a move did not repaint");
    }
    open.send(QEvent::MouseButtonRelease, targets[0], Qt::LeftButton, Qt::NoButton);
}

void BM_EmptyGrid(benchmark::State& state) {
    OpenEditor open(Schedule(), {});
    int paintsBefore = open.counter.paints;
    long paints = 0;
    for (auto _ : state) {
        open.canvas->update();
        OpenEditor::repaintNow();
        ++paints;
    }
    if (open.counter.paints - paintsBefore < paints) {
        state.SkipWithError("the grid did not repaint");
    }
}

// For comparison, not a target: repainting all that is in view of the full week, as scrolling or a
// change of the blocks does.
void BM_FullRepaint(benchmark::State& state) {
    OpenEditor open(fullWeek(), others());
    if (auto* toggle = open.editor->findChild<Pressable*>(QStringLiteral("showOthersText"))) {
        toggle->activate();
    }
    open.settle();
    int paintsBefore = open.counter.paints;
    long paints = 0;
    for (auto _ : state) {
        open.canvas->update();
        OpenEditor::repaintNow();
        ++paints;
    }
    if (open.counter.paints - paintsBefore < paints) {
        state.SkipWithError("the week did not repaint");
    }
}

BENCHMARK(BM_DragMove)->Name("schedule_drag_paint/ours");
BENCHMARK(BM_EmptyGrid)->Name("schedule_drag_paint/floor");
BENCHMARK(BM_FullRepaint)->Name("schedule_full_paint/ours");
BENCHMARK(BM_EmptyGrid)->Name("schedule_full_paint/floor");

} // namespace
} // namespace vesko
