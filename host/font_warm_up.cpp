#include "font_warm_up.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QThread>

namespace vesko {

FontWarmUp::FontWarmUp()
    : m_thread(QThread::create([] {
        // The font database is shared by all threads and guarded by Qt; filling it and resolving the
        // default family (with its fallbacks) here leaves the main thread only its own font engines to make.
        const QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
        QFontMetricsF(font).horizontalAdvance(QStringLiteral("Vesko"));
    })) {
    m_thread->start();
}

FontWarmUp::~FontWarmUp() {
    m_thread->wait();
}

} // namespace vesko
