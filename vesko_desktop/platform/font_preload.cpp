#include "font_preload.h"

#include <QtGlobal>

#ifdef Q_OS_LINUX
#include <fontconfig/fontconfig.h>
#endif

namespace vesko {

namespace {

// The preload of this process, while it lives; only the main thread reads and writes it.
FontPreload* running = nullptr;

} // namespace

FontPreload::FontPreload() {
#ifdef Q_OS_LINUX
    m_loader = std::jthread([] { FcInit(); });
#endif
    running = this;
}

FontPreload::~FontPreload() {
    if (running == this) {
        running = nullptr;
    }
}

void FontPreload::awaitLoaded() {
    if (running != nullptr && running->m_loader.joinable()) {
        running->m_loader.join();
    }
}

} // namespace vesko
