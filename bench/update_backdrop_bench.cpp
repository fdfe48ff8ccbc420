// The required-update screen's backdrop for a full window, against grabbing the window alone. The screen
// grabs and blurs the app behind it whenever it shows or the window is resized, so the blur should cost
// little beside the grab it cannot avoid: it runs at a reduced size, where sigma 7 takes a short kernel.

#include "vesko_desktop/updates/required_update_screen.h"

#include <QPainter>
#include <QWidget>
#include <benchmark/benchmark.h>
#include <memory>

namespace vesko {
namespace {

// A window-sized page with enough detail that the grab paints something real.
class DetailedPage : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        for (int y = 20; y < height(); y += 28) {
            painter.drawText(24, y,
                             QStringLiteral("Background agent · Running · Version 1.3.0 · Filter rules"));
        }
    }
};

std::unique_ptr<QWidget> shownPage() {
    auto page = std::make_unique<DetailedPage>();
    page->resize(1040, 720);
    page->show();
    return page;
}

void BM_BlurredGrab(benchmark::State& state) {
    const auto page = shownPage();
    for (auto _ : state) {
        const QImage grab = page->grab().toImage();
        benchmark::DoNotOptimize(
            gaussianBlur(grab, RequiredUpdateScreen::blurSigma * grab.devicePixelRatio()));
    }
}

void BM_Grab(benchmark::State& state) {
    const auto page = shownPage();
    for (auto _ : state) {
        benchmark::DoNotOptimize(page->grab().toImage());
    }
}

BENCHMARK(BM_BlurredGrab)->Name("update_backdrop/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Grab)->Name("update_backdrop/floor")->Unit(benchmark::kMillisecond);

} // namespace
} // namespace vesko
