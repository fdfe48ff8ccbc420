/*
 * Calls a builder from a repeating timer that exists only while ticking is on and the host is
 * visible. setTicking and the host's show events go through sync, which creates or drops the
 * timer; hide events drop it directly.
 */
#include "now_builder.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace vesko {

NowBuilder::NowBuilder(QWidget* host, std::function<void()> build)
    : QObject(host)
    , m_host(host)
    , m_build(std::move(build)) {
    host->installEventFilter(this);
}

void NowBuilder::setTicking(bool ticking) {
    m_ticking = ticking;
    sync();
}

void NowBuilder::rebuildNow() {
    if (m_build) {
        m_build();
    }
}

// Read only when sync creates a timer, so one already running keeps its old period.
void NowBuilder::setInterval(std::chrono::milliseconds interval) {
    m_interval = interval;
}

bool NowBuilder::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_host) {
        if (event->type() == QEvent::Show) {
            sync();
        } else if (event->type() == QEvent::Hide) {
            cancel();
        }
    }
    return QObject::eventFilter(watched, event);
}

void NowBuilder::sync() {
    if (!m_ticking || !m_host->isVisible()) {
        cancel();
        return;
    }
    if (m_timer) {
        return;
    }
    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("nowTick"));
    connect(m_timer, &QTimer::timeout, this, &NowBuilder::rebuildNow);
    m_timer->start(m_interval);
}

void NowBuilder::cancel() {
    if (!m_timer) {
        return;
    }
    // The builder may turn ticking off from inside a tick, so the timer is let go of, not deleted.
    m_timer->stop();
    // Without a parent the stopped timer is no longer found among the builder's children while it
    // waits for deletion.
    m_timer->setParent(nullptr);
    m_timer->deleteLater();
    m_timer = nullptr;
}

} // namespace vesko
