/*
 * Draws the blocked websites as rows of a sign, a domain and a remove button, and offers the same
 * rows to assistive technology. Painting, pointer hits and accessible rectangles all derive from
 * rowRect() and removeRect(), so a change of layout there reaches all three. The list is as tall
 * as its rows and leaves scrolling to the scroll area around it. Removing a row only calls the
 * m_remove callback; the model is not touched. Accessible interfaces are made on first request and
 * cached by domain until their row goes.
 */
#include "site_list.h"

#include "vesko_desktop/theme.h"
#include "vesko_desktop/ui/controls/icons.h"
#include "vesko_desktop/ui/controls/keyboard_highlight.h"

#include <QAccessibleWidget>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolTip>
#include <algorithm>
#include <cmath>

namespace vesko {

namespace {

constexpr int signSize = 13;
constexpr int titleLeft = signSize + 12;
constexpr int buttonSize = 28;
constexpr int glyphSize = 13;
constexpr int verticalPadding = 7;
// Like a longest shown name elsewhere: no row shows more, and shaping it all on every paint would stall.
constexpr int longestShownDomain = 256;

QString removeText(const QString& domain) {
    return QStringLiteral("Remove %1").arg(domain);
}

QFont domainFont(const QFont& base) {
    QFont font = base;
    font.setPixelSize(13);
    font.setWeight(QFont::Medium);
    return font;
}

SiteList* siteListOf(QObject* object) {
    return qobject_cast<SiteList*>(object);
}

// One row as assistive technology reads it: the list item named by its domain, or the remove button
// inside it. Found again by domain, so an interface stays right while rows come and go around it.
class SiteRowAccessible final : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    SiteRowAccessible(SiteList* list, QString domain, bool button)
        : m_list(list)
        , m_domain(std::move(domain))
        , m_button(button) {}

    // Looked up again at each call, so an interface kept by a client turns invalid as soon as its
    // domain leaves the list or the list is destroyed.
    bool isValid() const override { return m_list && row() >= 0; }
    // A row is no QObject, so Qt cannot find or delete its interface through one; SiteList
    // registers it and deletes it by id.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_list ? m_list->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override {
        if (!m_list) {
            return nullptr;
        }
        return m_button ? m_list->accessibleRow(m_domain, false)
                        : QAccessible::queryAccessibleInterface(m_list);
    }
    QAccessibleInterface* child(int index) const override {
        return !m_button && index == 0 && isValid() ? m_list->accessibleRow(m_domain, true) : nullptr;
    }
    int childCount() const override { return m_button ? 0 : 1; }
    // Comparing pointers works because accessibleRow() hands out the same cached interface each
    // time for one domain and part.
    int indexOfChild(const QAccessibleInterface* child) const override {
        return !m_button && child == this->child(0) ? 0 : -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        QAccessibleInterface* button = child(0);
        return button && button->rect().contains(x, y) ? button : nullptr;
    }
    QAccessibleInterface* focusChild() const override {
        QAccessibleInterface* button = child(0);
        return button && button->state().focused ? button : nullptr;
    }
    QString text(QAccessible::Text kind) const override {
        if (kind != QAccessible::Name) {
            return {};
        }
        return m_button ? removeText(m_domain) : m_domain;
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        if (!isValid()) {
            return {};
        }
        const QRect local = m_button ? m_list->removeRect(row()) : m_list->rowRect(row());
        return {m_list->mapToGlobal(local.topLeft()), local.size()};
    }
    QAccessible::Role role() const override { return m_button ? QAccessible::Button : QAccessible::ListItem; }
    QAccessible::State state() const override {
        QAccessible::State state;
        if (!isValid() || !m_list->isVisible()) {
            state.invisible = true;
            return state;
        }
        // Like the page's widgets, a row scrolled out of the page stays showing: the page scrolls to it.
        if (m_button) {
            state.focusable = true;
            state.focused = m_list->hasFocus() && m_list->cursorSite() == m_domain;
        }
        return state;
    }
    // The cast matters: the class has two bases, and the void pointer must point at the action
    // part, not at the start of the object. Only the button offers actions.
    void* interface_cast(QAccessible::InterfaceType type) override {
        return m_button && type == QAccessible::ActionInterface
                   ? static_cast<QAccessibleActionInterface*>(this)
                   : nullptr;
    }

    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override {
        if (name == pressAction() && isValid()) {
            m_list->remove(row());
        }
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    int row() const { return m_list ? m_list->sites()->rowOf(m_domain) : -1; }

    QPointer<SiteList> m_list;
    QString m_domain;
    bool m_button;
};

// The list with a child per row; focus is on the row whose button the cursor is on, not on the list.
class SiteListAccessible final : public QAccessibleWidget {
public:
    explicit SiteListAccessible(SiteList* list)
        : QAccessibleWidget(list, QAccessible::List) {}

    int childCount() const override { return list()->sites()->rowCount(); }
    QAccessibleInterface* child(int index) const override {
        if (index < 0 || index >= childCount()) {
            return nullptr;
        }
        return list()->accessibleRow(list()->sites()->item(index), false);
    }
    // Only rows are direct children, so a button gives -1. The name finds the row, and the pointer
    // comparison then rejects a list item of another widget that has the same name.
    int indexOfChild(const QAccessibleInterface* child) const override {
        if (!child || child->role() != QAccessible::ListItem) {
            return -1;
        }
        const int row = list()->sites()->rowOf(child->text(QAccessible::Name));
        return row >= 0 && this->child(row) == child ? row : -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        const int row = list()->rowAt(list()->viewport()->mapFromGlobal(QPoint(x, y)));
        return row >= 0 ? child(row) : nullptr;
    }
    QAccessibleInterface* focusChild() const override {
        const std::optional<QString> cursor = list()->hasFocus() ? list()->cursorSite() : std::nullopt;
        return cursor ? list()->accessibleRow(*cursor, true) : nullptr;
    }
    // Focus is reported by one interface at a time: the list gives up its flag when a row's button
    // has it.
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        if (focusChild()) {
            state.focused = false;
        }
        return state;
    }

private:
    SiteList* list() const { return static_cast<SiteList*>(widget()); }
};

// Qt asks this for objects of other classes too; null leaves them to the other factories.
QAccessibleInterface* siteListFactory(const QString&, QObject* object) {
    if (SiteList* list = siteListOf(object)) {
        return new SiteListAccessible(list);
    }
    return nullptr;
}

} // namespace

// SiteListModel

SiteListModel::SiteListModel(QObject* parent)
    : KeyedListModel(parent) {}

QVariant SiteListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
        return item(index.row());
    }
    return {};
}

Qt::ItemFlags SiteListModel::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemNeverHasChildren : Qt::NoItemFlags;
}

// SiteList

SiteList::SiteList(QWidget* parent)
    : PaintedList(
          TabWalk::everyRow, [] { return rowHeight; }, parent)
    , m_model(new SiteListModel(this)) {
    // Factories are installed for the whole application, so the static initialiser does it with
    // the first list and never again.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(&siteListFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled)
    setObjectName(QStringLiteral("siteList"));
    setAccessibleName(QStringLiteral("Blocked websites"));
    setSpacing(0);
    setSelectionMode(QAbstractItemView::NoSelection);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // These signals come while the rows are still in the model, and dropAccessibleRows() needs
    // that to read their domains. The last row is included in the range.
    connect(m_model, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex&, int first, int last) { dropAccessibleRows(first, last); });
    connect(m_model, &QAbstractItemModel::modelAboutToBeReset, this,
            [this] { dropAccessibleRows(0, m_model->rowCount() - 1); });
    setRows(m_model);
}

// The registered interfaces have no owner but this list's cache. The model is a child object, so
// it still exists here to name the domains.
SiteList::~SiteList() {
    dropAccessibleRows(0, m_model->rowCount() - 1);
}

void SiteList::setRemove(std::function<void(const QString&)> remove) {
    m_remove = std::move(remove);
}

// Out-of-range rows give an empty rectangle, which removeRect() and rowAt() count on. No scroll
// offset is added, because the list does not scroll itself.
QRect SiteList::rowRect(int row) const {
    if (row < 0 || row >= m_model->rowCount()) {
        return {};
    }
    return {0, row * rowPitch, viewport()->width(), rowHeight};
}

QRect SiteList::removeRect(int row) const {
    const QRect box = rowRect(row);
    if (box.isEmpty()) {
        return {};
    }
    // QRect::right() is the last pixel inside, hence the + 1. In a list 300 wide, right() is 299,
    // so the button starts at 272 and covers the pixels up to 299.
    return {box.right() + 1 - buttonSize, box.top() + (rowHeight - buttonSize) / 2, buttonSize, buttonSize};
}

void SiteList::remove(int row) {
    if (row >= 0 && row < m_model->rowCount() && m_remove) {
        // The row goes when the agent's answer arrives as a new list.
        m_remove(m_model->item(row));
    }
}

QSize SiteList::sizeHint() const {
    const int rows = m_model->rowCount();
    // Each row brings one pitch, but there is no divider slot after the last, so one pixel comes
    // off.
    return {QListView::sizeHint().width(), rows > 0 ? rows * rowPitch - 1 : 0};
}

QAccessibleInterface* SiteList::accessibleRow(const QString& domain, bool button) const {
    // Tested before the lookup below, since m_accessible[domain] would add an entry for a domain
    // without a row, and dropAccessibleRows() goes only through rows in the model.
    if (m_model->rowOf(domain) < 0) {
        return nullptr;
    }
    AccessibleIds& ids = m_accessible[domain];
    QAccessible::Id& id = button ? ids.button : ids.item;
    if (id == 0) {
        id = QAccessible::registerAccessibleInterface(
            new SiteRowAccessible(const_cast<SiteList*>(this), domain, button));
    }
    return QAccessible::accessibleInterface(id);
}

void SiteList::dropAccessibleRows(int first, int last) {
    // Without assistive technology no row has any.
    if (m_accessible.empty()) {
        return;
    }
    for (int row = first; row <= last; ++row) {
        const auto found = m_accessible.find(m_model->item(row));
        if (found == m_accessible.end()) {
            continue;
        }
        // A part that nobody asked for has id zero. The button goes before the item that is its
        // parent.
        for (const QAccessible::Id id : {found->second.button, found->second.item}) {
            if (id != 0) {
                QAccessible::deleteAccessibleInterface(id);
            }
        }
        // With the entry gone, a domain that is added again gets new interfaces.
        m_accessible.erase(found);
    }
}

void SiteList::listChanged() {
    PaintedList::listChanged();
    // With no rows the group shows no row for the list.
    setVisible(m_model->rowCount() > 0);
    // The fixed height shows every row, which is why the view needs no scrolling. The pointer may
    // now be over another row, so hover is worked out again.
    setFixedHeight(sizeHint().height());
    hoverUnderPointer();
    QAccessibleEvent reorder(this, QAccessible::ObjectReorder);
    QAccessible::updateAccessibility(&reorder);
}

int SiteList::rowAt(const QPoint& point) const {
    // The rows stand a divider's slot apart, which the view's own layout (indexAt) does not know of.
    const int row = point.y() >= 0 ? point.y() / rowPitch : -1;
    // The division also gives a row for a point in the divider slot, beyond the sides or past the
    // last row; contains() turns those into -1.
    return rowRect(row).contains(point) ? row : -1;
}

PaintedList::Hit SiteList::hitAt(const QPoint& point) const {
    const int row = rowAt(point);
    if (row < 0) {
        return {};
    }
    return {row, removeRect(row).contains(point) ? removePart : noPart};
}

bool SiteList::isPressable(const Hit& hit) const {
    // Without a callback nothing can be pressed, which makes the list read-only.
    return hit.part == removePart && m_remove;
}

void SiteList::press(int row, int) {
    remove(row);
}

bool SiteList::isPressKey(int key) const {
    return key == Qt::Key_Delete || PaintedList::isPressKey(key);
}

int SiteList::rowsPerPage() const {
    // A page of rows is what the page shows of the list.
    const int shown = m_page ? m_page->viewport()->height() : visibleRegion().boundingRect().height();
    return shown / rowPitch;
}

void SiteList::revealRow(int row) {
    // The list grows the page instead of scrolling itself, so the page brings the row into view.
    if (m_page && m_page->widget()) {
        const QPoint centre = mapTo(m_page->widget(), removeRect(row).center());
        // The margin is measured from the button's centre: a rowHeight each way covers the whole
        // row and half a row beyond it.
        m_page->ensureVisible(centre.x(), centre.y(), 0, rowHeight);
    }
}

void SiteList::showEvent(QShowEvent* event) {
    PaintedList::showEvent(event);
    // The search and the connection happen once; a second connection would run the hover update
    // twice for each scroll step. If no scroll area is found, the next show looks again.
    if (m_page) {
        return;
    }
    for (QWidget* above = parentWidget(); above; above = above->parentWidget()) {
        if (auto* area = qobject_cast<QScrollArea*>(above)) {
            m_page = area;
            // Scrolling moves other rows under a pointer that stays put.
            connect(area->verticalScrollBar(), &QScrollBar::valueChanged, this, &SiteList::hoverUnderPointer);
            return;
        }
    }
}

void SiteList::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    PaintedList::currentChanged(current, previous);
    // Moving the cursor does not move widget focus, so assistive technology is told by hand that
    // the new row's button has focus.
    if (current.isValid() && hasFocus()) {
        if (QAccessibleInterface* button = accessibleRow(m_model->item(current.row()), true)) {
            QAccessibleEvent focus(button, QAccessible::Focus);
            QAccessible::updateAccessibility(&focus);
        }
    }
}

bool SiteList::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const Hit hit = hitAt(help->pos());
        if (hit.part == removePart) {
            QToolTip::showText(help->globalPos(), removeText(m_model->item(hit.row)), viewport(),
                               removeRect(hit.row));
        } else {
            QToolTip::hideText();
        }
        return true;
    }
    return PaintedList::viewportEvent(event);
}

void SiteList::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing);
    const QRect area = event->rect();
    const int count = m_model->rowCount();
    const int hairlineFirst = std::max(0, area.top() / rowPitch);
    const QColor hairline = VeskoColors::of(this).hairline;
    for (int row = hairlineFirst; row < count; ++row) {
        const QRect box = rowRect(row);
        // One pixel of slack is for the divider: if the area ends at 99, a row starting at 100 is
        // outside, but its divider at 99 still has to be drawn.
        if (box.top() > area.bottom() + 1) {
            break;
        }
        if (row > 0) {
            // The group's divider, in the slot above the row.
            painter.fillRect(QRectF(0, box.top() - 1, box.width(), 0.5), hairline);
        }
        if (box.intersects(area)) {
            paintRow(painter, row);
        }
    }
}

void SiteList::paintRow(QPainter& painter, int row) {
    const QRect box = rowRect(row);
    const QString& domain = m_model->item(row);
    const VeskoColors& colors = VeskoColors::of(this);
    const bool enabled = static_cast<bool>(m_remove);
    const bool rowHovered = hovered().row == row;
    const bool buttonHovered = enabled && hovered() == Hit{row, removePart};
    const bool pressed = buttonHovered && this->pressed() == Hit{row, removePart};
    const bool focused = showsCursorOn(row, removePart);

    const qreal signTop = box.top() + std::floor((rowHeight - signSize) / 2.0);
    paintIcon(painter, Icon::noEntry, QRectF(0, signTop, signSize, signSize),
              withOpacity(colors.danger, 0.8));

    const QRectF button(removeRect(row));
    const QFont font = domainFont(this->font());
    const QFontMetricsF metrics(font);
    const qreal textBox = std::ceil(metrics.ascent() + metrics.descent());
    const qreal textTop =
        box.top() + verticalPadding + std::floor((rowHeight - 2 * verticalPadding - textBox) / 2);
    // The name ends 16 pixels before the button. With the button at 272 this leaves 272 - 16 - 25
    // = 231; a very narrow list gives 0 instead of a negative width.
    const qreal textWidth = std::max<qreal>(0, button.left() - 16 - titleLeft);
    painter.setFont(font);
    painter.setPen(colors.text);
    // drawText() wants the baseline, so the ascent is added to the top. Cutting comes before
    // eliding, so only the cut text is measured.
    painter.drawText(QPointF(titleLeft, textTop + metrics.ascent()),
                     metrics.elidedText(domain.left(longestShownDomain), Qt::ElideRight, textWidth));

    // The button is faint until the pointer is over its row.
    painter.setOpacity(rowHovered ? 1.0 : 0.6);
    if (pressed || buttonHovered) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(pressed ? colors.pressed : colors.hover);
        painter.drawRoundedRect(button, 6, 6);
    }
    if (!enabled) {
        // Multiplies what is already set: 0.4 in the hovered row, 0.24 in another.
        painter.setOpacity(painter.opacity() * 0.4);
    }
    const QRectF glyph(button.center().x() - glyphSize / 2.0, button.center().y() - glyphSize / 2.0,
                       glyphSize, glyphSize);
    paintIcon(painter, Icon::trash, glyph, colors.textSecondary);
    // Takes back the fade of a disabled button, so the focus ring is drawn at the row's strength.
    painter.setOpacity(rowHovered ? 1.0 : 0.6);
    focusRing(painter, this, button, focused, false, 6);
    // The painter is shared by all rows, so the next divider and row must find it opaque.
    painter.setOpacity(1);
}

} // namespace vesko
