#include "profile_list.h"

#include "vesko_desktop/theme.h"
#include "vesko_desktop/ui/controls/icons.h"
#include "vesko_desktop/ui/controls/keyboard_highlight.h"
#include "vesko_desktop/ui/controls/list_keys.h"
#include "vesko_desktop/ui/controls/switch.h"

#include <QCursor>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <cmath>

namespace vesko {

namespace {

// A name longer than this is cut before it is measured: no row shows more, and shaping all of a very
// long name on every paint would stall the list.
constexpr int longestShownName = 256;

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

qreal lineBox(const QFont& font) {
    const QFontMetricsF metrics(font);
    return metrics.ascent() + metrics.descent();
}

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

void ProfileListModel::setToggle(std::function<void(const QString&, bool)> toggle) {
    const bool changed = static_cast<bool>(toggle) != static_cast<bool>(m_toggle);
    m_toggle = std::move(toggle);
    if (changed && rowCount() > 0) {
        emit dataChanged(index(0), index(rowCount() - 1), {Qt::CheckStateRole});
    }
}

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
    : QListView(parent)
    , m_model(new ProfileListModel(this)) {
    setObjectName(QStringLiteral("profileList"));
    setAccessibleName(QStringLiteral("Profiles"));
    setModel(m_model);
    setItemDelegate(new FixedRowHeight(this, [this] { return rowHeight(); }));
    setUniformItemSizes(true);
    setFrameShape(QFrame::NoFrame);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setTabKeyNavigation(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setMouseTracking(true);
    // The sidebar's own colour shows through the list.
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    syncFocusPolicy();

    // Scrolling moves other rows under a pointer that stays put.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        if (viewport()->underMouse()) {
            setHovered(hitAt(viewport()->mapFromGlobal(QCursor::pos())));
        }
    });
    connect(KeyboardHighlight::instance(), &KeyboardHighlight::activeChanged, viewport(),
            qOverload<>(&QWidget::update));
    // The selection follows its row through inserts and removes; `setSelectedProfile` puts it back after
    // a new list.
    const auto listChanged = [this] {
        syncFocusPolicy();
        m_hovered = {};
        m_pressed = {};
    };
    connect(m_model, &QAbstractItemModel::rowsInserted, this, listChanged);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, listChanged);
    connect(m_model, &QAbstractItemModel::modelReset, this, listChanged);
    // A new list keeps the keyboard cursor on its profile.
    auto cursor = std::make_shared<std::optional<QString>>();
    connect(m_model, &QAbstractItemModel::modelAboutToBeReset, this,
            [this, cursor] { *cursor = cursorProfile(); });
    connect(m_model, &QAbstractItemModel::modelReset, this, [this, cursor] {
        if (*cursor) {
            if (const int row = m_model->rowOf(**cursor); row >= 0) {
                selectionModel()->setCurrentIndex(m_model->index(row), QItemSelectionModel::NoUpdate);
            }
        }
    });
}

int ProfileList::rowHeight() const {
    return static_cast<int>(std::ceil(2 * (faceMargin + facePaddingY) + lineBox(titleFont(font(), true)) +
                                      lineBox(subtitleFont(font()))));
}

void ProfileList::setSelectedProfile(std::optional<QString> id) {
    if (id != m_selected) {
        m_selected = std::move(id);
        viewport()->update();
    }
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

std::optional<QString> ProfileList::cursorProfile() const {
    const QModelIndex current = currentIndex();
    if (!current.isValid()) {
        return std::nullopt;
    }
    return m_model->item(current.row()).id;
}

QRect ProfileList::rowBox(int row) const {
    QRect box = visualRect(m_model->index(row));
    box.setHeight(rowHeight());
    box.setLeft(sidePadding);
    box.setRight(viewport()->width() - 1 - sidePadding);
    return box;
}

QRectF ProfileList::toggleBox(const QRect& rowBox) const {
    const qreal right = rowBox.right() + 1 - facePaddingX;
    return {right - toggleSize.width(), rowBox.center().y() + 0.5 - toggleSize.height() / 2.0,
            static_cast<qreal>(toggleSize.width()), static_cast<qreal>(toggleSize.height())};
}

ProfileList::Hit ProfileList::hitAt(const QPoint& point) const {
    const QModelIndex index = indexAt(point);
    if (!index.isValid()) {
        return {};
    }
    const QRect box = rowBox(index.row());
    if (!box.contains(point)) {
        return {};
    }
    // The switch answers a little around its drawing, as its own box did.
    const bool onToggle = toggleBox(box).adjusted(-2, -4, 2, 4).contains(point);
    return {index.row(), onToggle ? Part::toggle : Part::row};
}

void ProfileList::press(int row, Part part) {
    if (row < 0 || row >= m_model->rowCount()) {
        return;
    }
    const QString id = m_model->item(row).id;
    if (part == Part::toggle && m_model->canToggle(row)) {
        m_model->setData(m_model->index(row), m_model->item(row).enabled ? Qt::Unchecked : Qt::Checked,
                         Qt::CheckStateRole);
        return;
    }
    // A switch that cannot flip hands the press to its row.
    if (m_open) {
        m_open(id);
    }
}

void ProfileList::moveCursor(int row, Part part) {
    if (m_model->rowCount() == 0) {
        return;
    }
    row = std::clamp(row, 0, m_model->rowCount() - 1);
    if (part == Part::toggle && !m_model->canToggle(row)) {
        part = Part::row;
    }
    m_part = part;
    const QModelIndex index = m_model->index(row);
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    scrollTo(index);
    viewport()->update();
}

void ProfileList::setHovered(Hit hit) {
    if (hit.row == m_hovered.row && hit.part == m_hovered.part) {
        return;
    }
    m_hovered = hit;
    viewport()->setCursor(hit.row >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
    viewport()->update();
}

void ProfileList::syncFocusPolicy() {
    // Like a button, the list takes focus by Tab only, and only when it has rows.
    setFocusPolicy(m_model->rowCount() > 0 ? Qt::TabFocus : Qt::NoFocus);
}

void ProfileList::syncSelection() {
    const int row = m_selected ? m_model->rowOf(*m_selected) : -1;
    const QModelIndex index = row >= 0 ? m_model->index(row) : QModelIndex();
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    if (index.isValid() ? selected.size() == 1 && selected.front() == index : selected.isEmpty()) {
        return;
    }
    if (index.isValid()) {
        selectionModel()->select(index, QItemSelectionModel::ClearAndSelect);
        // A profile just opened, a new one at the end too, is shown where it can be seen.
        scrollTo(index);
    } else {
        selectionModel()->clearSelection();
    }
}

void ProfileList::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                              const QList<int>& roles) {
    // The rows keep one height, so a changed row is repainted where it is: QListView would lay out
    // every row again and repaint the whole list.
    QAbstractItemView::dataChanged(topLeft, bottomRight, roles);
}

void ProfileList::mousePressEvent(QMouseEvent* event) {
    // Clicks neither take focus nor change the selection: the shell marks the profile it opens.
    if (event->button() == Qt::LeftButton) {
        m_pressed = hitAt(event->position().toPoint());
        viewport()->update();
    }
    event->accept();
}

void ProfileList::mouseMoveEvent(QMouseEvent* event) {
    setHovered(hitAt(event->position().toPoint()));
    event->accept();
}

void ProfileList::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        return;
    }
    const Hit pressed = m_pressed;
    m_pressed = {};
    viewport()->update();
    const Hit released = hitAt(event->position().toPoint());
    if (pressed.row >= 0 && released.row == pressed.row && released.part == pressed.part) {
        press(pressed.row, pressed.part);
    }
    event->accept();
}

void ProfileList::mouseDoubleClickEvent(QMouseEvent* event) {
    // The second click of a double click is one more click.
    mousePressEvent(event);
}

void ProfileList::keyPressEvent(QKeyEvent* event) {
    const QModelIndex current = currentIndex();
    const int row = current.isValid() ? current.row() : 0;
    const int page = std::max(1, viewport()->height() / std::max(1, rowHeight()));
    if (event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier)) {
        event->ignore();
        return;
    }
    if (const auto target = rowForNavigationKey(event->key(), row, page, m_model->rowCount())) {
        moveCursor(*target, m_part);
        event->accept();
        return;
    }
    switch (event->key()) {
    case Qt::Key_Left:
        moveCursor(row, Part::row);
        break;
    case Qt::Key_Right:
        moveCursor(row, Part::toggle);
        break;
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (current.isValid()) {
            press(row, m_part);
        }
        break;
    default:
        event->ignore();
        return;
    }
    event->accept();
}

void ProfileList::focusInEvent(QFocusEvent* event) {
    if (!currentIndex().isValid() && m_model->rowCount() > 0) {
        // Back on the row the cursor left, else on the open profile, else on the first.
        int row = m_leftCursor ? m_model->rowOf(*m_leftCursor) : -1;
        if (row < 0 && m_selected) {
            row = m_model->rowOf(*m_selected);
        }
        selectionModel()->setCurrentIndex(m_model->index(std::max(0, row)), QItemSelectionModel::NoUpdate);
    }
    QListView::focusInEvent(event);
    if (event->reason() == Qt::TabFocusReason) {
        moveCursor(currentIndex().row(), Part::row);
    } else if (event->reason() == Qt::BacktabFocusReason) {
        moveCursor(currentIndex().row(), Part::toggle);
    }
}

void ProfileList::focusOutEvent(QFocusEvent* event) {
    // Assistive technology reads the current item as focused, so without focus the list has none.
    m_leftCursor = cursorProfile();
    selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    QListView::focusOutEvent(event);
}

bool ProfileList::focusNextPrevChild(bool next) {
    // Tab goes from a row to its switch before it leaves the list, Backtab back.
    const QModelIndex current = currentIndex();
    if (hasFocus() && current.isValid()) {
        if (next && m_part == Part::row && m_model->canToggle(current.row())) {
            moveCursor(current.row(), Part::toggle);
            return true;
        }
        if (!next && m_part == Part::toggle) {
            moveCursor(current.row(), Part::row);
            return true;
        }
    }
    return QListView::focusNextPrevChild(next);
}

bool ProfileList::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::Leave) {
        setHovered({});
    }
    return QListView::viewportEvent(event);
}

void ProfileList::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing);
    const QRect area = event->rect();
    const int height = std::max(1, rowHeight());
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
    const bool hovered = m_hovered.row == row;
    const bool cursorHere =
        hasFocus() && KeyboardHighlight::instance()->active() && currentIndex().row() == row;

    const QRectF face = QRectF(box).adjusted(0, faceMargin, 0, -faceMargin);
    const QColor fill = selected ? colors.pressed : hovered ? colors.hover : QColor(Qt::transparent);
    if (fill.alpha() > 0) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(face, 7, 7);
    }
    focusRing(painter, this, face, cursorHere && m_part == Part::row, false, 7);

    const QRectF toggle = toggleBox(box);
    const bool canToggle = m_model->canToggle(row);
    const PressableState switchFace{
        .hovered = canToggle && hovered && m_hovered.part == Part::toggle,
        .focused = cursorHere && m_part == Part::toggle,
        .pressed = canToggle && m_pressed.row == row && m_pressed.part == Part::toggle,
        .enabled = canToggle,
    };
    paintSwitch(painter, this, toggle, profile.enabled ? 1 : 0, switchFace);
    qreal textRight = toggle.left() - 8;
    if (profile.locked) {
        const QRectF lock(toggle.left() - 6 - lockSize, face.center().y() - lockSize / 2.0, lockSize,
                          lockSize);
        paintIcon(painter, Icon::lockClosed, lock, colors.textSecondary);
        textRight = lock.left() - 8;
    }

    const qreal left = face.left() + facePaddingX;
    const qreal width = std::max<qreal>(0, textRight - left);
    const QFont title = titleFont(font(), selected);
    const QFont subtitle = subtitleFont(font());
    const QFontMetricsF titleMetrics(title);
    const QFontMetricsF subtitleMetrics(subtitle);
    const qreal titleTop = face.top() + facePaddingY;
    painter.setFont(title);
    painter.setPen(colors.text);
    painter.drawText(QPointF(left, titleTop + titleMetrics.ascent()),
                     titleMetrics.elidedText(profile.name.left(longestShownName), Qt::ElideRight, width));
    painter.setFont(subtitle);
    painter.setPen(colors.textSecondary);
    const qreal subtitleTop = titleTop + titleMetrics.ascent() + titleMetrics.descent();
    painter.drawText(
        QPointF(left, subtitleTop + subtitleMetrics.ascent()),
        subtitleMetrics.elidedText(profile.subtitle.left(longestShownName), Qt::ElideRight, width));
}

} // namespace vesko
