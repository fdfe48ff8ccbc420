/*
 * Words a profile's status and provides two painted buttons that open popup menus.
 * StatusLine::setStatus takes its sentence from profileStatusText and its dot and lock sign from
 * the same view. LockMenu and MoreMenu share one pattern: a button has a click action only while
 * its callbacks are set, a click builds a PopupMenu, and the value of the chosen entry decides
 * which call is made. m_menu keeps a second menu from opening, and clearing the callbacks closes
 * the one that is open.
 */
#include "profile_header.h"

#include "vesko_desktop/format.h"
#include "vesko_desktop/theme.h"
#include "vesko_desktop/ui/controls/icons.h"
#include "vesko_desktop/ui/controls/keyboard_highlight.h"
#include "vesko_desktop/ui/controls/popup_menu.h"
#include "vesko_desktop/ui/controls/signs.h"
#include "vesko_desktop/ui/controls/text_label.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <cmath>

namespace vesko {

namespace {

// The lock menu's value for "Until the schedule ends"; the others are numbers of minutes.
const QString untilScheduleEndsValue = QStringLiteral("untilScheduleEnds");

} // namespace

namespace {

// The wording hangs on whether the label contains a space: "09:00" becomes "Starts at 09:00",
// while "Mon 09:00" becomes "Starts Mon 09:00". A change to the labels of momentLabel can
// therefore change the grammar here.
QString starts(const QDateTime& time, const QDateTime& now) {
    const QString moment = momentLabel(time, now);
    return moment.contains(QLatin1Char(' ')) ? QStringLiteral("Starts %1").arg(moment)
                                             : QStringLiteral("Starts at %1").arg(moment);
}

constexpr int kFaceHeight = 32;
constexpr int kFacePadding = 10;
constexpr int kLockIcon = 13;

} // namespace

// The order of the checks sets which fact wins. A lock with a known end comes first, so a disabled
// profile locked until 18:00 reads "Locked until 18:00…" and not "Off". A lock without an end time
// falls through to the ordinary texts, and only the lock sign of StatusLine shows it.
QString profileStatusText(const ProfileView& view, const QDateTime& now) {
    const Profile& profile = view.profile();
    if (view.locked()) {
        if (const auto until = view.lockedUntil()) {
            const QString moment = momentLabel(*until, now);
            return view.active()
                       ? QStringLiteral("Running now. Locked until %1; this profile can't be changed")
                             .arg(moment)
                       : QStringLiteral("Locked until %1; this profile can't be changed").arg(moment);
        }
    }
    if (!profile.enabled()) {
        return QStringLiteral("Off");
    }
    // Without a schedule there is no end to name, so this is settled before runsUntil is asked.
    if (view.active() && !profile.schedule()) {
        return QStringLiteral("Running all the time");
    }
    if (view.active()) {
        if (const auto until = view.runsUntil()) {
            return QStringLiteral("Running now, until %1").arg(momentLabel(*until, now));
        }
        return QStringLiteral("Running now");
    }
    // From here on the profile is enabled but not running, so the next start is the only thing
    // left to tell.
    if (const auto next = view.nextStart()) {
        return starts(*next, now);
    }
    return QStringLiteral("Not scheduled to run");
}

StatusLine::StatusLine(QWidget* parent)
    : QWidget(parent)
    , m_dot(new Dot(ColorRole::textTertiary, 7, this))
    , m_lock(new IconView(Icon::lockFilled, 12, ColorRole::textSecondary, this))
    , m_lockGap(new QWidget(this))
    , m_text(new TextLabel({}, {.pixelSize = 13, .color = ColorRole::textSecondary}, this)) {
    setObjectName(QStringLiteral("statusLine"));
    m_text->setObjectName(QStringLiteral("statusText"));
    m_text->setSingleLine(true);
    m_lock->setObjectName(QStringLiteral("statusLock"));
    // The gap is a widget and not layout spacing so that it can be hidden together with the lock.
    // Otherwise an unlocked profile would show 6 empty pixels before its text.
    m_lockGap->setFixedWidth(6);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_dot, 0, Qt::AlignVCenter);
    layout->addSpacing(8);
    layout->addWidget(m_lock, 0, Qt::AlignVCenter);
    layout->addWidget(m_lockGap);
    layout->addWidget(m_text, 1);
}

// The dot follows only whether the profile is running, so a locked profile that is not running has
// a grey dot beside its lock. The text is worked out for the given now and has to be set again as
// time passes.
void StatusLine::setStatus(const ProfileView& view, const QDateTime& now) {
    m_dot->setColorRole(view.active() ? ColorRole::good : ColorRole::textTertiary);
    m_lock->setVisible(view.locked());
    m_lockGap->setVisible(view.locked());
    m_text->setText(profileStatusText(view, now));
}

QString StatusLine::text() const {
    return m_text->text();
}

LockMenu::LockMenu(QWidget* parent)
    : Pressable(parent) {
    setObjectName(QStringLiteral("lockMenu"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setToolTipText(QStringLiteral("Lock this profile"));
}

// The label changes between "Lock" and "Locked", and the widget has a fixed size policy, so the
// new width must be announced with updateGeometry.
void LockMenu::setLocked(bool locked) {
    if (locked == m_locked) {
        return;
    }
    m_locked = locked;
    setToolTipText(locked ? QStringLiteral("Extend the lock") : QStringLiteral("Lock this profile"));
    updateGeometry();
    update();
}

// The click action is replaced only when the callback goes from empty to set or back. It needs no
// update for a new callback, because open and the menu's handler read m_onLock when they run.
void LockMenu::setOnLock(std::function<void(LockLength)> onLock) {
    m_onLock = std::move(onLock);
    const bool enabled = static_cast<bool>(m_onLock);
    if (enabled != hasAction()) {
        setAction(enabled ? std::function<void()>([this] { open(); }) : std::function<void()>());
    }
    if (!m_onLock && m_menu) {
        m_menu->close();
    }
}

QString LockMenu::accessibleText() const {
    return toolTip();
}

QString LockMenu::label() const {
    return m_locked ? QStringLiteral("Locked") : QStringLiteral("Lock");
}

QFont LockMenu::labelFont() const {
    QFont result = font();
    result.setPixelSize(12);
    result.setWeight(QFont::Medium);
    return result;
}

// The sum must match the positions in paintEvent: padding 10, icon 13, gap 6, text, padding 10. A
// label 30.4 wide gives 69.4, rounded up to 70 so that it is not clipped.
QSize LockMenu::sizeHint() const {
    const qreal text = QFontMetricsF(labelFont()).horizontalAdvance(label());
    return {static_cast<int>(std::ceil(kFacePadding + kLockIcon + 6 + text + kFacePadding)), kFaceHeight};
}

void LockMenu::paintEvent(QPaintEvent*) {
    const VeskoColors& colors = VeskoColors::of(this);
    const PressableState face = state();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The opacity fades everything drawn until it is set back to 1 before the focus ring, which is
    // drawn at full strength.
    painter.setOpacity(face.enabled ? 1.0 : 0.45);
    const QRectF box(rect());
    QColor fill = colors.surface;
    QColor border = colors.border;
    QColor ink = colors.text;
    if (m_locked) {
        fill = withOpacity(colors.warning, 0.12);
        border = withOpacity(colors.warning, 0.4);
        ink = colors.warning;
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(box, 8, 8);
    if (face.enabled && (face.hovered || face.pressed)) {
        painter.setBrush(withOpacity(colors.text, face.pressed ? 0.14 : 0.07));
        painter.drawRoundedRect(box, 8, 8);
    }
    // The outline is moved in by half its pen width, 0.3, so that it stays inside the widget. The
    // radius shrinks by the same amount, from 8 to 7.7, to follow the filled shape.
    painter.setPen(QPen(border, 0.6));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(box.adjusted(0.3, 0.3, -0.3, -0.3), 7.7, 7.7);
    const QRectF icon(kFacePadding, (box.height() - kLockIcon) / 2, kLockIcon, kLockIcon);
    paintIcon(painter, m_locked ? Icon::lockFilled : Icon::lockClosed, icon, ink);
    painter.setFont(labelFont());
    painter.setPen(ink);
    painter.drawText(QRectF(icon.right() + 6, 0, box.width() - icon.right() - 6, box.height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, label());
    painter.setOpacity(1);
    focusRing(painter, this, box, face.focused, false, 8);
}

void LockMenu::open() {
    if (m_menu || !m_onLock) {
        return;
    }
    // The value of each timed entry is its number of minutes as text, which the handler below
    // parses: "120" becomes a lock of 120 minutes. Text that is not a number would parse as 0, so
    // an entry of another kind needs its own case there, as the schedule entry has.
    std::vector<PopupMenuEntry> entries{
        PopupMenuEntry::heading(m_locked ? QStringLiteral("Extend the lock") : QStringLiteral("Lock for")),
        PopupMenuEntry::item(QStringLiteral("30"), QStringLiteral("30 minutes")),
        PopupMenuEntry::item(QStringLiteral("60"), QStringLiteral("1 hour")),
        PopupMenuEntry::item(QStringLiteral("120"), QStringLiteral("2 hours")),
        PopupMenuEntry::item(QStringLiteral("240"), QStringLiteral("4 hours")),
    };
    if (m_hasSchedule) {
        entries.push_back(
            PopupMenuEntry::item(untilScheduleEndsValue, QStringLiteral("Until the schedule ends")));
    }
    auto* menu = new PopupMenu(std::move(entries), this);
    menu->setObjectName(QStringLiteral("lockMenuPopup"));
    // The button may be gone or its callback cleared by the time an entry is chosen, so both are
    // checked then. The callback is copied because calling it may replace m_onLock.
    menu->setOnChosen([self = QPointer<LockMenu>(this)](const QString& value) {
        if (self && self->m_onLock) {
            const auto onLock = self->m_onLock;
            onLock(value == untilScheduleEndsValue ? LockLength(UntilScheduleEnds{})
                                                   : LockLength(std::chrono::minutes(value.toInt())));
        }
    });
    // The menu is remembered before it is shown, so a further call of open during openUnder
    // returns at once.
    m_menu = menu;
    menu->openUnder(this);
}

MoreMenu::MoreMenu(QWidget* parent)
    : Pressable(parent) {
    setObjectName(QStringLiteral("moreMenu"));
    setAccessibleName(QStringLiteral("More actions"));
    setToolTipText(QStringLiteral("More actions"));
    setFixedSize(32, 32);
}

void MoreMenu::setActions(std::function<void()> duplicate, std::function<void()> remove) {
    // Both callbacks are needed for the menu. This is worked out before the moves below, which
    // leave the parameters in an unspecified state.
    const bool enabled = duplicate && remove;
    m_duplicate = std::move(duplicate);
    m_remove = std::move(remove);
    if (enabled != hasAction()) {
        setAction(enabled ? std::function<void()>([this] { open(); }) : std::function<void()>());
    }
    if (!enabled && m_menu) {
        m_menu->close();
    }
}

void MoreMenu::paintEvent(QPaintEvent*) {
    const VeskoColors& colors = VeskoColors::of(this);
    const PressableState face = state();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    if (face.pressed || face.hovered) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(face.pressed ? colors.pressed : colors.hover);
        painter.drawRoundedRect(box, 6, 6);
    }
    // The opacity is set after the hover background, so it fades only the icon.
    painter.setOpacity(face.enabled ? 1.0 : 0.4);
    paintIcon(painter, Icon::ellipsis, QRectF(box.center() - QPointF(8, 8), QSizeF(16, 16)),
              colors.textSecondary);
    painter.setOpacity(1);
    focusRing(painter, this, box, face.focused, false, 6);
}

void MoreMenu::open() {
    if (m_menu || !m_duplicate || !m_remove) {
        return;
    }
    auto* menu = new PopupMenu(
        {
            PopupMenuEntry::item(QStringLiteral("duplicate"), QStringLiteral("Duplicate")),
            PopupMenuEntry::item(QStringLiteral("delete"), QStringLiteral("Delete…"), m_canDelete,
                                 ColorRole::danger),
        },
        this);
    menu->setObjectName(QStringLiteral("moreMenuPopup"));
    menu->setOnChosen([self = QPointer<MoreMenu>(this)](const QString& value) {
        if (!self) {
            return;
        }
        // Every value other than "delete" means duplicate, so a new entry needs a case of its own.
        // The chosen function is copied since running it may replace the callbacks or remove this
        // button, and it is tested because it may have been cleared while the menu was open.
        const auto action = value == QLatin1String("delete") ? self->m_remove : self->m_duplicate;
        if (action) {
            action();
        }
    });
    m_menu = menu;
    menu->openUnder(this);
}

} // namespace vesko
