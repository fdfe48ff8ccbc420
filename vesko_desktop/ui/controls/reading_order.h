#pragma once

class QWidget;

namespace vesko {

// Puts the Tab order of every focusable widget under `root` into reading order: the order of the
// layouts, top to bottom and left to right, each widget before its children. The first of them follows
// the focusable widget that comes before `root` in its ancestors' reading order, and whatever followed
// that one follows the last. Qt's own order is the order widgets joined the window, which puts rows
// created after the fixed controls at the end.
void followReadingOrder(QWidget* root);

} // namespace vesko
