#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <memory>

namespace vesko {

// Runs a 10 ms timer on the event loop and writes "lateness" and the milliseconds each firing came after it
// was due to standard output, one line a second: how long the event loop keeps a frame waiting. The
// benchmarks ask vesko and their floor for it alike, with VESKO_REPORT_TIMER_LATENESS.
inline void reportTimerLateness(QObject* parent) {
    constexpr int intervalMs = 10;
    struct Samples {
        QElapsedTimer clock;
        double due = intervalMs;
        QByteArray line = "lateness";
        int count = 0;
    };
    auto samples = std::make_shared<Samples>();
    samples->clock.start();
    auto* timer = new QTimer(parent);
    timer->setTimerType(Qt::PreciseTimer);
    timer->setInterval(intervalMs);
    QObject::connect(timer, &QTimer::timeout, parent, [samples] {
        const double now = static_cast<double>(samples->clock.nsecsElapsed()) / 1e6;
        samples->line += ' ' + QByteArray::number(std::max(0.0, now - samples->due), 'f', 2);
        samples->due = now + intervalMs;
        if (++samples->count == 1000 / intervalMs) {
            samples->line += '\n';
            std::fputs(samples->line.constData(), stdout);
            std::fflush(stdout);
            samples->line = "lateness";
            samples->count = 0;
        }
    });
    timer->start();
}

} // namespace vesko
