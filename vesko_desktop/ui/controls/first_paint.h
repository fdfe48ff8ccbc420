#pragma once

#include <QObject>
#include <functional>

class QWidget;

namespace vesko {

// Calls `then` once, on the turn of the event loop after the first frame that paints `widget` or anything
// inside it, so that what can wait comes after that frame is on screen. Qt gives no paint event to a
// widget its opaque children cover whole, so a window counts as painted when any of its widgets is.
// Nothing is called when `context` or `widget` goes first.
void afterFirstPaint(QWidget* widget, QObject* context, std::function<void()> then);

} // namespace vesko
