#pragma once

#include <vector>

class QWidget;

namespace vesko {

// Puts the Tab order of every focusable widget under `root` into reading order: the order of the
// layouts, top to bottom and left to right, each widget before its children. The first of them follows
// the focusable widget that comes before `root` in its ancestors' reading order, and whatever followed
// that one follows the last. Qt's own order is the order widgets joined the window, which puts rows
// created after the fixed controls at the end.
void followReadingOrder(QWidget* root);

// The widgets Tab stops at in `root` (itself first, if it is one) and under it, in reading order.
std::vector<QWidget*> tabStopsIn(QWidget* root);

// The Tab stop that comes before `widget` in its ancestors' reading order, if any.
QWidget* tabStopBefore(QWidget* widget);

// Links `stops` into the Tab order in turn after `previous` (none: after the first stop's old
// predecessor); whatever followed `previous` follows the last of them. Costs one link per stop.
void linkTabStops(QWidget* previous, const std::vector<QWidget*>& stops);

} // namespace vesko
