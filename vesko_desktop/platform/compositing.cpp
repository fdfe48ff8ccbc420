/*
 * Asks the X server, on the xcb platform, whether anyone owns the compositing manager's selection,
 * and answers true everywhere else. The answer is fetched anew on each call, blocking for at most
 * two round trips.
 */
#include "compositing.h"

#include <QGuiApplication>

#ifdef Q_OS_LINUX
#include <cstdlib>
#include <memory>
#include <xcb/xcb.h>
#endif

namespace vesko {

#ifdef Q_OS_LINUX
namespace {

bool x11Composites(xcb_connection_t* connection) {
    constexpr char selection[] = "_NET_WM_CM_S0";
    // The 1 asks only for an atom that already exists, and the length leaves out the terminating
    // zero: 14 - 1 = 13.
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 1, sizeof selection - 1, selection),
                              nullptr),
        &std::free);
    // A failed request, or a name no client has interned, counts as not composited.
    if (!atom || atom->atom == XCB_ATOM_NONE) {
        return false;
    }
    const std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> owner(
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom->atom), nullptr),
        &std::free);
    return owner && owner->owner != XCB_WINDOW_NONE;
}

} // namespace
#endif

bool desktopComposites() {
#ifdef Q_OS_LINUX
    // Only the xcb platform shows windows on an X11 desktop; offscreen may hold a connection too.
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (QGuiApplication::platformName() == QLatin1String("xcb") && x11 != nullptr) {
        return x11->connection() != nullptr && x11Composites(x11->connection());
    }
#endif
    return true;
}

} // namespace vesko
