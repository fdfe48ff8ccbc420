#include "font_preload.h"

#include <QtGlobal>

#ifdef Q_OS_LINUX
#include <fontconfig/fontconfig.h>
#endif

namespace vesko {

FontPreload::FontPreload() {
#ifdef Q_OS_LINUX
    m_loader = std::jthread([] { FcInit(); });
#endif
}

} // namespace vesko
