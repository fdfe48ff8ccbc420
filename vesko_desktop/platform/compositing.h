#pragma once

namespace vesko {

// Whether the desktop composites windows, so that a translucent window shows what lies behind it. On X11
// that is whether a compositing manager holds the screen's "_NET_WM_CM_S0" selection; without one a
// translucent window is black where it paints nothing. Wayland and every other platform composite.
bool desktopComposites();

} // namespace vesko
