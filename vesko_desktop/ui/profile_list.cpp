/*
 * Shows profiles as painted two-line rows, each with a switch, and reports presses through two
 * callbacks: one opens a profile, the other asks for it to be switched on or off. The model holds
 * the rows and decides which may be switched; the view turns points into a row and a part, and
 * paints from the same boxes it hit-tests with. A switch press goes through the model's setData to
 * the callback and leaves the row as it is until new data arrives. The selected profile is kept as
 * an id, apart from the selection model, which is brought into line with it.
 */
#include "profile_list.h"

#include "vesko_desktop/theme.h"
#include "vesko_desktop/ui/controls/icons.h"
#include "vesko_desktop/ui/controls/keyboard_highlight.h"
#include "vesko_desktop/ui/controls/switch.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <cmath>

namespace vesko {

namespace {

// The parts of a row as the painted list numbers them.
constexpr int rowPart = static_cast<int>(ProfileList::Part::row);
constexpr int togglePart = static_cast<int>(ProfileList::Part::toggle);

constexpr int sidePadding = 8;   // the list's own, left and right
constexpr int facePaddingX = 10; // inside a row's face
constexpr int facePaddingY = 7;
constexpr int faceMargin = 1; // above and below a row's face
constexpr QSize toggleSize(32, 18);
constexpr int lockSize = 11;

QFont titleFont(const QFont& base, bool selected) {
    QFont font = base;
    font.setPixelSize(13);
    font.setWeight(selected ? QFont::DemiBold : QFont::Normal);
    return font;
}

QFont subtitleFont(const QFont& base) {
    QFont font = base;
    font.setPixelSize(12);
    return font;
}

// Leading is left out here and in paintRow, which steps from title to subtitle by the same sum, so
// the text fits the computed row height.
qreal lineBox(const QFontMetricsF& metrics) {
    return metrics.ascent() + metrics.descent();
}

// Strings that share one buffer at the same length are equal without reading a character; only
// others need the full comparison.
bool sameText(const QString& a, const QString& b) {
    return (a.constData() == b.constData() && a.size() == b.size()) || a == b;
}

} // namespace

bool ProfileListItem::operator==(const ProfileListItem& other) const {
    return enabled == other.enabled && locked == other.locked && sameText(id, other.id) &&
           sameText(name, other.name) && sameText(subtitle, other.subtitle);
}

// ProfileListModel

ProfileListModel::ProfileListModel(QObject* parent)
    : KeyedListModel(parent) {}

// Rows depend only on whether a callback exists, so replacing one function by another notifies
// nobody. The comparison has to come before the move, which leaves the argument unspecified.
void ProfileListModel::setToggle(std::function<void(const QString&, bool)> toggle) {
    const bool changed = static_cast<bool>(toggle) != static_cast<bool>(m_toggle);
    m_toggle = std::move(toggle);
    if (changed && rowCount() > 0) {
        emit dataChanged(index(0), index(rowCount() - 1), {Qt::CheckStateRole});
    }
}

// The one rule for whether a switch works, used by flags, setData, the cursor, presses and
// painting. The range is checked before item() is called.
bool ProfileListModel::canToggle(int row) const {
    return m_toggle && row >= 0 && row < rowCount() && !item(row).locked;
}

QVariant ProfileListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    const ProfileListItem& profile = item(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return profile.name;
    case Qt::AccessibleDescriptionRole:
    case subtitleRole:
        return profile.subtitle;
    case Qt::CheckStateRole:
        return profile.enabled ? Qt::Checked : Qt::Unchecked;
    case idRole:
        return profile.id;
    case lockedRole:
        return profile.locked;
    default:
        return {};
    }
}

// A locked row loses only its checkable flag; it stays enabled and selectable, so its profile can
// still be opened.
Qt::ItemFlags ProfileListModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) {
        return Qt::NoItemFlags;
    }
    Qt::ItemFlags result = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    if (canToggle(index.row())) {
        result |= Qt::ItemIsUserCheckable;
    }
    return result;
}

// True means the request was handed to the callback, not that the row changed: the stored item is
// not written here and no dataChanged is emitted.
bool ProfileListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::CheckStateRole || !index.isValid() || !canToggle(index.row())) {
        return false;
    }
    // The switch shows the agent's answer, which arrives as a new list.
    m_toggle(item(index.row()).id, value.toInt() == Qt::Checked);
    return true;
}

// ProfileList

ProfileList::ProfileList(QWidget* parent)
    : PaintedList(
          TabWalk::cursorRow, [this] { return rowHeight(); }, parent)
    , m_model(new ProfileListModel(this))
    , m_faces(facesFor(font())) {
    setObjectName(QStringLiteral("profileList"));
    setAccessibleName(QStringLiteral("Profiles"));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setRows(m_model);
    // Scrolling moves other rows under a pointer that stays put.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &ProfileList::hoverUnderPointer);
}

// The row height uses the semi-bold title's metrics for every row, so selecting one does not
// change its height. With line boxes of 15.5 and 14.2 it is 2 * (1 + 7) + 29.7 = 45.7, rounded up
// to 46.
ProfileList::Faces ProfileList::facesFor(const QFont& base) {
    const QFont title = titleFont(base, false);
    const QFont selectedTitle = titleFont(base, true);
    const QFont subtitle = subtitleFont(base);
    const QFontMetricsF selectedTitleMetrics(selectedTitle);
    const QFontMetricsF subtitleMetrics(subtitle);
    return {.title = title,
            .selectedTitle = selectedTitle,
            .subtitle = subtitle,
            .titleMetrics = QFontMetricsF(title),
            .selectedTitleMetrics = selectedTitleMetrics,
            .subtitleMetrics = subtitleMetrics,
            .rowHeight = static_cast<int>(std::ceil(
                2 * (faceMargin + facePaddingY) + lineBox(selectedTitleMetrics) + lineBox(subtitleMetrics)))};
}

void ProfileList::changeEvent(QEvent* event) {
    PaintedList::changeEvent(event);
    // The fonts, their metrics and the row height all derive from the widget's font, so they are
    // replaced together.
    if (event->type() == QEvent::FontChange) {
        m_faces = facesFor(font());
    }
}

void ProfileList::setSelectedProfile(std::optional<QString> id) {
    // The repaint is needed because paintRow compares ids with m_selected and does not ask the
    // selection model.
    if (id != m_selected) {
        m_selected = std::move(id);
        viewport()->update();
    }
    // Runs for an unchanged id too, since its row may have moved, appeared or gone since the last
    // call.
    syncSelection();
}

void ProfileList::setOpen(std::function<void(const QString&)> open) {
    m_open = std::move(open);
}

QRect ProfileList::rowRect(const QString& id) const {
    const int row = m_model->rowOf(id);
    return row < 0 ? QRect() : rowBox(row);
}

QRect ProfileList::toggleRect(const QString& id) const {
    const int row = m_model->rowOf(id);
    return row < 0 ? QRect() : toggleBox(rowBox(row)).toAlignedRect();
}

// Only the vertical position comes from the view. QRect's right edge is inclusive, hence the extra
// 1: a viewport 260 wide gives left 8 and right 251, a width of 244.
QRect ProfileList::rowBox(int row) const {
    QRect box = visualRect(m_model->index(row));
    box.setHeight(rowHeight());
    box.setLeft(sidePadding);
    box.setRight(viewport()->width() - 1 - sidePadding);
    return box;
}

// Adding 1 to the inclusive right edge gives the true one: right 251 becomes 252, less 10 is 242,
// so the switch starts at 210. The added 0.5 does the same for the whole-number centre: a row 45
// high at 0 has centre 22, its true middle is 22.5, and the switch's top is 13.5.
QRectF ProfileList::toggleBox(const QRect& rowBox) const {
    const qreal right = rowBox.right() + 1 - facePaddingX;
    return {right - toggleSize.width(), rowBox.center().y() + 0.5 - toggleSize.height() / 2.0,
            static_cast<qreal>(toggleSize.width()), static_cast<qreal>(toggleSize.height())};
}

PaintedList::Hit ProfileList::hitAt(const QPoint& point) const {
    const QModelIndex index = indexAt(point);
    if (!index.isValid()) {
        return {};
    }
    const QRect box = rowBox(index.row());
    // The view's index may cover the side padding as well; a point there belongs to no part.
    if (!box.contains(point)) {
        return {};
    }
    // The switch answers a little around its drawing, as its own box did.
    const bool onToggle = toggleBox(box).adjusted(-2, -4, 2, 4).contains(point);
    return {index.row(), onToggle ? togglePart : rowPart};
}

// The cursor passes over a switch that cannot be flipped but can still rest on its row.
bool ProfileList::takesCursor(int row, int part) const {
    return part == rowPart || m_model->canToggle(row);
}

void ProfileList::press(int row, int part) {
    if (row < 0 || row >= m_model->rowCount()) {
        return;
    }
    // A copy, so the id stays valid if the callback changes the rows while it runs.
    const QString id = m_model->item(row).id;
    if (part == togglePart && m_model->canToggle(row)) {
        // Asks for the opposite of the stored state, so a second press before new data arrives
        // repeats the same request.
        m_model->setData(m_model->index(row), m_model->item(row).enabled ? Qt::Unchecked : Qt::Checked,
                         Qt::CheckStateRole);
        return;
    }
    // A switch that cannot flip hands the press to its row.
    if (m_open) {
        m_open(id);
    }
}

// Counts whole rows: a viewport 500 high with rows of 46 gives 10, leaving out the partly visible
// one.
int ProfileList::rowsPerPage() const {
    return viewport()->height() / std::max(1, rowHeight());
}

void ProfileList::revealRow(int row) {
    scrollTo(m_model->index(row));
}

int ProfileList::homeRow() const {
    return m_selected ? m_model->rowOf(*m_selected) : -1;
}

void ProfileList::syncSelection() {
    const int row = m_selected ? m_model->rowOf(*m_selected) : -1;
    const QModelIndex index = row >= 0 ? m_model->index(row) : QModelIndex();
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    // Returning when the selection already matches also avoids the scroll below, so a repeated
    // call does not pull the list away from where the user scrolled it.
    if (index.isValid() ? selected.size() == 1 && selected.front() == index : selected.isEmpty()) {
        return;
    }
    if (index.isValid()) {
        selectionModel()->select(index, QItemSelectionModel::ClearAndSelect);
        // A profile just opened, a new one at the end too, is shown where it can be seen.
        scrollTo(index);
    } else {
        // The id in m_selected is kept, so a later call can select the profile once its row
        // exists.
        selectionModel()->clearSelection();
    }
}

void ProfileList::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                              const QList<int>& roles) {
    // The rows keep one height, so a changed row is repainted where it is: QListView would lay out
    // every row again and repaint the whole list.
    QAbstractItemView::dataChanged(topLeft, bottomRight, roles);
}

void ProfileList::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing);
    const QRect area = event->rect();
    const int height = std::max(1, rowHeight());
    // Rows share one height, so the first row to paint follows by division: scrolled by 100 with
    // rows of 46, an area starting at 0 begins with row 2, which spans 92 to 137.
    const int top = std::max(0, (area.top() + verticalOffset()) / height);
    for (int row = top; row < m_model->rowCount(); ++row) {
        const QRect box = rowBox(row);
        if (box.top() > area.bottom()) {
            break;
        }
        paintRow(painter, row, box);
    }
}

void ProfileList::paintRow(QPainter& painter, int row, const QRect& box) {
    const ProfileListItem& profile = m_model->item(row);
    const VeskoColors& colors = VeskoColors::of(this);
    const bool selected = m_selected == profile.id;
    const bool hovered = this->hovered().row == row;

    const QRectF face = QRectF(box).adjusted(0, faceMargin, 0, -faceMargin);
    // Selection wins over hover; a row with neither gets no background.
    const QColor fill = selected ? colors.pressed : hovered ? colors.hover : QColor(Qt::transparent);
    if (fill.alpha() > 0) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(face, 7, 7);
    }
    focusRing(painter, this, face, showsCursorOn(row, rowPart), false, 7);

    const QRectF toggle = toggleBox(box);
    const bool canToggle = m_model->canToggle(row);
    // hitAt reports the switch part on locked rows too, so hover and press are masked by canToggle
    // to keep a fixed switch from reacting.
    const PressableState switchFace{
        .hovered = canToggle && hovered && this->hovered().part == togglePart,
        .focused = showsCursorOn(row, togglePart),
        .pressed = canToggle && pressed() == Hit{row, togglePart},
        .enabled = canToggle,
    };
    paintSwitch(painter, this, toggle, profile.enabled ? 1 : 0, switchFace);
    // The text ends 8 before whatever stands to its right. With the switch at 210 that is 202; a
    // lock takes 193 to 204 and moves the end to 185.
    qreal textRight = toggle.left() - 8;
    if (profile.locked) {
        const QRectF lock(toggle.left() - 6 - lockSize, face.center().y() - lockSize / 2.0, lockSize,
                          lockSize);
        paintIcon(painter, Icon::lockClosed, lock, colors.textSecondary);
        textRight = lock.left() - 8;
    }

    const qreal left = face.left() + facePaddingX;
    // In a very narrow list the switch can reach past the text's left edge; the width then stays
    // at zero instead of turning negative.
    const qreal width = std::max<qreal>(0, textRight - left);
    const QFont& title = selected ? m_faces.selectedTitle : m_faces.title;
    const QFontMetricsF& titleMetrics = selected ? m_faces.selectedTitleMetrics : m_faces.titleMetrics;
    const QFont& subtitle = m_faces.subtitle;
    const QFontMetricsF& subtitleMetrics = m_faces.subtitleMetrics;
    const qreal titleTop = face.top() + facePaddingY;
    painter.setFont(title);
    painter.setPen(colors.text);
    // drawText takes the baseline at this point, so the ascent is added to the top of the line.
    painter.drawText(QPointF(left, titleTop + titleMetrics.ascent()),
                     titleMetrics.elidedText(profile.name, Qt::ElideRight, width));
    painter.setFont(subtitle);
    painter.setPen(colors.textSecondary);
    const qreal subtitleTop = titleTop + titleMetrics.ascent() + titleMetrics.descent();
    painter.drawText(QPointF(left, subtitleTop + subtitleMetrics.ascent()),
                     subtitleMetrics.elidedText(profile.subtitle, Qt::ElideRight, width));
}

} // namespace vesko
