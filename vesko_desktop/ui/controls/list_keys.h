#pragma once

#include <Qt>
#include <optional>

namespace vesko {

// The row a painted list's cursor moves to from `row` on a navigation key (Up, Down, Page Up, Page
// Down, Home, End), `page` rows to a page of `count`; none for any other key. The list clamps it.
inline std::optional<int> rowForNavigationKey(int key, int row, int page, int count) {
    switch (key) {
    case Qt::Key_Up:
        return row - 1;
    case Qt::Key_Down:
        return row + 1;
    case Qt::Key_PageUp:
        return row - page;
    case Qt::Key_PageDown:
        return row + page;
    case Qt::Key_Home:
        return 0;
    case Qt::Key_End:
        return count - 1;
    default:
        return std::nullopt;
    }
}

} // namespace vesko
