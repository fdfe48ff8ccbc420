/*
 * Builds the sidebar: the protection status at the top, the profile list, and the rows for
 * browsers, activity and settings at the bottom. Data comes in through Sidebar::setInput(), which
 * stores the input, passes state and connection to ProtectionStatus, then refreshes the profile
 * items and the section rows from it. User actions go the other way, through callbacks looked up
 * in the stored input when they happen, so the latest input decides what is called. The items of
 * the last listed state are kept, and a profile with an unchanged summary reuses its texts.
 */
#include "sidebar.h"

#include "vesko_desktop/format.h"
#include "vesko_desktop/theme.h"
#include "vesko_desktop/ui/controls/buttons.h"
#include "vesko_desktop/ui/controls/keyboard_highlight.h"
#include "vesko_desktop/ui/controls/signs.h"
#include "vesko_desktop/ui/controls/text_label.h"
#include "vesko_desktop/ui/profile_list.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <QtDebug>
#include <exception>

namespace vesko {

namespace {

// The status block's geometry: its side padding, the sign's box and the space after it.
constexpr int statusPaddingLeft = 18;
constexpr int statusPaddingRight = 14;
constexpr QSize statusSignBox(12, 18);
constexpr int statusSignSpace = 9;

// A profile's schedule in words, as the sidebar shows it.
QString profileSubtitle(const ProfileView& profile) {
    // Off wins over the schedule: a disabled profile with hours set still reads "Off".
    if (!profile.enabled()) {
        return QStringLiteral("Off");
    }
    if (!profile.schedule()) {
        return QStringLiteral("Always");
    }
    return scheduleLabel(*profile.schedule());
}

} // namespace

QString sectionName(Section section) {
    switch (section) {
    case Section::profile:
        return QStringLiteral("profile");
    case Section::browsers:
        return QStringLiteral("browsers");
    case Section::activity:
        return QStringLiteral("activity");
    case Section::settings:
        return QStringLiteral("settings");
    }
    // Reached only by a value outside the enumerators above. Without a default case, a compiler
    // can still warn when a new enumerator has no name here.
    return QStringLiteral("profile");
}

// SidebarRow

SidebarRow::SidebarRow(QWidget* parent)
    : Pressable(parent)
    , m_icon(new IconView(Icon::globe, 16, ColorRole::textSecondary, this))
    , m_title(new TextLabel({}, textStyles::body, this))
    , m_subtitle(new TextLabel({}, textStyles::smallSecondary, this))
    , m_layout(new QHBoxLayout(this)) {
    setMinimumHeight(34);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // 1 of margin above and below the face, whose padding is 10 across and 7 down.
    m_layout->setContentsMargins(10, 8, 10, 8);
    m_layout->setSpacing(0);
    m_icon->hide();
    m_layout->addWidget(m_icon, 0, Qt::AlignVCenter);
    // Item 1 of the layout, 0 wide because the icon starts hidden. setIcon() finds this gap by its
    // index, so only the icon may come before it.
    m_layout->addSpacing(0);
    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_title->setObjectName(QStringLiteral("sidebarRowTitle"));
    m_title->setSingleLine(true);
    m_subtitle->setObjectName(QStringLiteral("sidebarRowSubtitle"));
    m_subtitle->setSingleLine(true);
    m_subtitle->hide();
    column->addWidget(m_title);
    column->addWidget(m_subtitle);
    m_layout->addLayout(column, 1);
    setAction([] {});
}

void SidebarRow::setTitle(const QString& title) {
    if (title == m_title->text()) {
        return;
    }
    m_title->setText(title);
    notifyAccessibleName();
}

// An empty subtitle hides its label, and a hidden widget takes no room in a Qt layout, so the
// title then has the column to itself.
void SidebarRow::setSubtitle(const QString& subtitle) {
    m_subtitle->setText(subtitle);
    m_subtitle->setVisible(!subtitle.isEmpty());
}

// Without an icon, the previous one stays set in the hidden view; only the visibility and the gap
// change.
void SidebarRow::setIcon(std::optional<Icon> icon) {
    if (icon) {
        m_icon->setIcon(*icon);
    }
    m_icon->setVisible(icon.has_value());
    // The 10 of space after the icon exists only with the icon.
    if (QLayoutItem* gap = m_layout->itemAt(1); gap && gap->spacerItem()) {
        gap->spacerItem()->changeSize(icon ? 10 : 0, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
        // A spacer resized after it was added takes effect only once the layout is invalidated;
        // until then the cached sizes hold the old gap.
        m_layout->invalidate();
    }
}

// Selection shows in the icon's colour, the title's weight and the fill, which paintEvent() takes
// from m_selected, hence the update(). The early return keeps repeated calls from announcing a
// change that did not happen.
void SidebarRow::setSelected(bool selected) {
    if (selected == m_selected) {
        return;
    }
    m_selected = selected;
    m_icon->setColorRole(selected ? ColorRole::accent : ColorRole::textSecondary);
    m_title->setTextStyle(textStyles::body.withWeight(selected ? 600 : 400));
    update();
    notifyAccessibleChecked();
}

// The row takes over the trailing widget: a new one, or null, takes the old one out and schedules
// its deletion. Passing the current widget again has to return early, or the row would delete the
// very widget it is asked to show.
void SidebarRow::setTrailing(QWidget* trailing) {
    if (trailing == m_trailing) {
        return;
    }
    if (m_trailing) {
        m_layout->removeWidget(m_trailing);
        m_layout->removeItem(m_layout->itemAt(m_layout->count() - 1));
        // Deletion waits for the event loop, so a call still running in the old widget can return
        // first; hiding takes it off the screen until then.
        m_trailing->deleteLater();
        m_trailing->hide();
    }
    m_trailing = trailing;
    if (trailing) {
        m_layout->addSpacing(8);
        m_layout->addWidget(trailing, 0, Qt::AlignVCenter);
    }
}

QString SidebarRow::title() const {
    return m_title->text();
}

QString SidebarRow::subtitle() const {
    return m_subtitle->text();
}

QString SidebarRow::accessibleText() const {
    return m_title->text();
}

void SidebarRow::paintEvent(QPaintEvent*) {
    const PressableState face = state();
    const VeskoColors& colors = VeskoColors::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Rows stacked without spacing thus show 2 between their faces; a row 34 high has a face 32
    // high.
    const QRectF box = QRectF(rect()).adjusted(0, 1, 0, -1);
    // Selected wins over hovered, so the pointer does not change the fill of a selected row.
    const QColor fill = m_selected ? colors.pressed : face.hovered ? colors.hover : QColor(Qt::transparent);
    if (fill.alpha() > 0) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(box, 7, 7);
    }
    focusRing(painter, this, box, face.focused, false, 7);
}

// ProtectionStatus

ProtectionStatus::ProtectionStatus(QWidget* parent)
    : QWidget(parent)
    , m_dot(new Dot(ColorRole::textTertiary, 8))
    , m_warning(new Attention(ColorRole::danger, 12))
    , m_headline(new TextLabel({}, textStyles::body.withWeight(600)))
    , m_detail(new TextLabel({}, textStyles::rowSubtitle)) {
    setObjectName(QStringLiteral("protectionStatus"));
    // The labels and signs were created without a parent; Qt gives them to the widget whose layout
    // takes them in, which then owns them.
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(statusPaddingLeft, 0, statusPaddingRight, 0);
    layout->setSpacing(0);
    // The sign is centred in its box beside the headline's first line.
    auto* sign = new QWidget;
    sign->setFixedSize(statusSignBox);
    auto* signLayout = new QHBoxLayout(sign);
    signLayout->setContentsMargins(0, 0, 0, 0);
    signLayout->addWidget(m_dot, 0, Qt::AlignCenter);
    signLayout->addWidget(m_warning, 0, Qt::AlignCenter);
    m_warning->hide();
    layout->addWidget(sign, 0, Qt::AlignTop);
    layout->addSpacing(statusSignSpace);
    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_headline->setObjectName(QStringLiteral("statusHeadline"));
    m_headline->setMaximumLines(2);
    m_detail->setObjectName(QStringLiteral("statusDetail"));
    m_detail->setMaximumLines(2);
    m_detail->hide();
    column->addWidget(m_headline);
    column->addWidget(m_detail);
    // Takes the height the lines leave over, so short texts stay at the top of the fixed block.
    column->addStretch(1);
    layout->addLayout(column, 1);
    // Room for three lines, filled or not, so that what lies below (the "+" button) stays where it is as
    // the lines come and go: a headline on one line leaves two for the running profiles, a long one
    // (a browser's name) takes two and leaves one.
    const int headlineLine = m_headline->minimumSizeHint().height();
    const int detailLine = m_detail->minimumSizeHint().height();
    // With a headline line of 18 and a detail line of 15, the two cases need 18 + 30 = 48 and 36 +
    // 15 = 51, so the block is 51 high.
    setFixedHeight(std::max(headlineLine + 2 * detailLine, 2 * headlineLine + detailLine));
}

// The width decides whether the headline wraps, so the lines are shared out again after a resize.
void ProtectionStatus::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    shareLines();
}

// Compares the headline's height at the column's width with that of a single line: if it wraps,
// the detail may use one line, otherwise two. It has to run again whenever the headline's text or
// the width changes.
void ProtectionStatus::shareLines() {
    // A block 240 wide leaves 240 - 18 - 14 - 12 - 9 = 187 for the texts. Zero or less counts as
    // not wrapping.
    const int columnWidth =
        width() - statusPaddingLeft - statusPaddingRight - statusSignBox.width() - statusSignSpace;
    const bool headlineWraps =
        columnWidth > 0 && m_headline->heightForWidth(columnWidth) > m_headline->minimumSizeHint().height();
    m_detail->setMaximumLines(headlineWraps ? 1 : 2);
}

// "Connecting…" stays while there is neither a state nor an error, and also when connected without
// a state. A lost connection counts as disconnected once there is a state, even without an error.
// Browsers are looked at only when connected with a state.
void ProtectionStatus::setInput(const AgentState* state, bool connected, bool connectionError) {
    QString headline = QStringLiteral("Connecting…");
    ColorRole color = ColorRole::textTertiary;
    bool attention = false;
    if (!connected && (connectionError || state)) {
        headline = QStringLiteral("Agent disconnected");
        color = ColorRole::danger;
    } else if (connected && state) {
        const std::vector<BrowserView> needing = state->browsersNeedingVesko();
        if (needing.empty()) {
            headline = QStringLiteral("Protected");
            color = ColorRole::good;
        } else {
            // Only this case swaps the dot for the warning sign; a lost connection keeps the dot,
            // in the same danger colour.
            attention = true;
            color = ColorRole::danger;
            headline = needing.size() == 1
                           ? QStringLiteral("%1 needs Vesko").arg(needing.front().name())
                           : QStringLiteral("%1 browsers need Vesko").arg(static_cast<int>(needing.size()));
        }
    }
    m_headline->setText(headline);
    // Measures the headline, so it has to follow setText().
    shareLines();
    m_color = color;
    m_attention = attention;
    m_dot->setColorRole(color);
    m_warning->setColorRole(color);
    m_dot->setVisible(!attention);
    m_warning->setVisible(attention);

    QString detail;
    // A state that is still passed while disconnected goes on listing its running profiles; only a
    // missing state hides the line.
    if (state) {
        QStringList names;
        try {
            // Two lines show a few names; the rest would only be measured to be cut off, on every state.
            constexpr qsizetype longestShown = 300;
            qsizetype length = 0;
            for (const ProfileView& profile : state->activeProfiles()) {
                // Tested before a name is added, so the total can pass the limit. Names of 98
                // characters count 100 each with their separator: after three the sum is 300, a
                // fourth is still added, and the loop stops at 400.
                if (length > longestShown) {
                    break;
                }
                // A single name can exceed the limit too, so it is cut before it is counted.
                names.append(profile.name().left(longestShown));
                length += names.back().size() + 2;
            }
        } catch (const std::exception&) {
            // The sidebar's profile list reports a malformed list once.
        }
        detail = names.isEmpty() ? QStringLiteral("No profile running")
                                 : names.join(QStringLiteral(", ")) + QStringLiteral(" running");
    }
    m_detail->setText(detail);
    m_detail->setVisible(state != nullptr);
}

QString ProtectionStatus::headline() const {
    return m_headline->text();
}

QString ProtectionStatus::detail() const {
    // isHidden() asks about the label's own flag; isVisible() would also be false while the window
    // is not shown, and the text would seem missing.
    return m_detail->isHidden() ? QString() : m_detail->text();
}

// Sidebar

Sidebar::Sidebar(QWidget* parent)
    : QWidget(parent)
    , m_status(new ProtectionStatus)
    , m_plus(new VIconButton(Icon::plus, QStringLiteral("New profile"), 14))
    , m_profiles(new ProfileList)
    , m_browsers(new SidebarRow)
    , m_browsersSign(new Attention(ColorRole::danger, 11))
    , m_browsersCount(new TextLabel({}, textStyles::smallSecondary))
    , m_activity(new SidebarRow)
    , m_settings(new SidebarRow) {
    setObjectName(QStringLiteral("sidebar"));
    setFixedWidth(sidebarWidth);
    auto* column = new QVBoxLayout(this);
    // The right-hand hairline has a pixel of its own. On macOS the title bar with the window buttons lies
    // over the top of the sidebar; elsewhere the window has a title bar of its own.
#ifdef Q_OS_MACOS
    column->setContentsMargins(0, 44, 1, 0);
#else
    column->setContentsMargins(0, 16, 1, 0);
#endif
    column->setSpacing(0);
    column->addWidget(m_status);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(18, 22, 10, 6);
    header->setSpacing(0);
    auto* profilesLabel =
        new TextLabel(QStringLiteral("Profiles"), textStyles::smallSecondary.withWeight(600));
    profilesLabel->setSingleLine(true);
    header->addWidget(profilesLabel, 1, Qt::AlignVCenter);
    m_plus->setObjectName(QStringLiteral("newProfile"));
    header->addWidget(m_plus, 0, Qt::AlignVCenter);
    column->addLayout(header);

    // Set once, as the callback is looked up in m_input at the time of use; without one, opening a
    // profile does nothing.
    m_profiles->setOpen([this](const QString& id) {
        if (m_input.openProfile) {
            m_input.openProfile(id);
        }
    });
    // The only stretching item, so the list takes the spare height and the section rows stay at
    // the bottom.
    column->addWidget(m_profiles, 1);

    // Reserves the place of the line; paintEvent() finds this widget by its object name and draws
    // at its y.
    auto* divider = new QWidget;
    divider->setObjectName(QStringLiteral("sidebarDivider"));
    divider->setFixedHeight(1);
    column->addWidget(divider);

    auto* sections = new QVBoxLayout;
    sections->setContentsMargins(8, 8, 8, 12);
    sections->setSpacing(0);
    // Used only within the constructor, so capturing by reference is enough here. The row's action
    // outlives it and therefore captures the section by value.
    const auto sectionRow = [&](SidebarRow* row, const char* name, const QString& title, Icon icon,
                                Section section) {
        row->setObjectName(QString::fromLatin1(name));
        row->setTitle(title);
        row->setIcon(icon);
        row->setAction([this, section] {
            if (m_input.openSection) {
                m_input.openSection(section);
            }
        });
        sections->addWidget(row);
    };
    sectionRow(m_browsers, "browsersRow", QStringLiteral("Browsers"), Icon::globe, Section::browsers);
    sectionRow(m_activity, "activityRow", QStringLiteral("Activity"), Icon::barChart, Section::activity);
    sectionRow(m_settings, "settingsRow", QStringLiteral("Settings"), Icon::gear, Section::settings);
    auto* attention = new QWidget;
    attention->setObjectName(QStringLiteral("browsersAttention"));
    auto* attentionLayout = new QHBoxLayout(attention);
    attentionLayout->setContentsMargins(0, 0, 0, 0);
    attentionLayout->setSpacing(5);
    attentionLayout->addWidget(m_browsersSign, 0, Qt::AlignVCenter);
    m_browsersCount->setObjectName(QStringLiteral("browsersCount"));
    m_browsersCount->setSingleLine(true);
    attentionLayout->addWidget(m_browsersCount, 0, Qt::AlignVCenter);
    attention->hide();
    // Has to precede the setInput() call at the end, as refreshSections() relies on the row having
    // its trailing widget.
    m_browsers->setTrailing(attention);
    column->addLayout(sections);

    setInput({});
}

void Sidebar::setInput(SidebarInput input) {
    // Comes first because the refreshes below and the callbacks read m_input; the parameter is
    // moved from here.
    m_input = std::move(input);
    m_status->setInput(m_input.state, m_input.connected, m_input.connectionError);
    // The action looks up the callback again instead of holding a copy, so it follows later
    // inputs. Without a callback the button gets an empty action.
    if (m_input.newProfile) {
        m_plus->setAction([this] {
            if (m_input.newProfile) {
                m_input.newProfile();
            }
        });
    } else {
        m_plus->setAction({});
    }
    refreshProfiles();
    refreshSections();
}

void Sidebar::refreshProfiles() {
    std::vector<ProfileListItem> items;
    if (m_input.state) {
        try {
            // Read from the views, which need not make every profile's record.
            const std::vector<ProfileView>& views = m_input.state->profiles();
            // A state usually changes one profile: the others keep the texts made for the last one.
            const std::vector<ProfileView>* listed = m_listedState ? &m_listedState->profiles() : nullptr;
            items.reserve(views.size());
            for (std::size_t i = 0; i < views.size(); ++i) {
                const ProfileView& view = views[i];
                // Compared by position: m_listedItems[i] belongs to profile i of m_listedState,
                // and the two are set and cleared together. If only the second of three summaries
                // differs, items 0 and 2 are copied and item 1 is made anew, as is any item past
                // the end of the last list.
                if (listed && i < listed->size() && (*listed)[i].hasSameSummary(view)) {
                    items.push_back(m_listedItems[i]);
                    continue;
                }
                items.push_back({.id = view.id(),
                                 .name = view.name().left(ProfileListItem::longestShownText),
                                 .subtitle = profileSubtitle(view).left(ProfileListItem::longestShownText),
                                 .enabled = view.enabled(),
                                 .locked = view.locked()});
            }
            // Waits until the loop is done, since `listed` points into m_listedState. The items
            // are copied because the model takes the originals below.
            m_listedState = *m_input.state;
            m_listedItems = items;
        } catch (const std::exception& error) {
            qWarning().noquote() << "The agent's profiles could not be read:" << error.what();
            // Drops the items already made too, so a failure midway gives an empty list, not a
            // partial one, and the next state is built without reuse.
            items.clear();
            m_listedState.reset();
            m_listedItems.clear();
        }
    } else {
        m_listedState.reset();
        m_listedItems.clear();
    }
    ProfileListModel* model = m_profiles->profiles();
    // Without a toggle action (disconnected) every switch is as fixed as a locked one.
    if (m_input.connected && m_input.toggleProfile) {
        model->setToggle([this](const QString& id, bool value) {
            if (m_input.toggleProfile) {
                m_input.toggleProfile(id, value);
            }
        });
    } else {
        model->setToggle({});
    }
    model->setItems(std::move(items));
    // In another section no profile is marked, even if the input still names one, so the list and
    // the section rows do not show a selection at the same time.
    m_profiles->setSelectedProfile(m_input.section == Section::profile ? m_input.selectedProfile
                                                                       : std::nullopt);
}

void Sidebar::refreshSections() {
    m_browsers->setSelected(m_input.section == Section::browsers);
    m_activity->setSelected(m_input.section == Section::activity);
    m_settings->setSelected(m_input.section == Section::settings);
    int needing = 0;
    // Without a state the count stays 0, which hides the sign and the number together.
    if (m_input.state) {
        needing = static_cast<int>(m_input.state->browsersNeedingVesko().size());
    }
    m_browsersCount->setText(QString::number(needing));
    m_browsers->trailing()->setVisible(needing > 0);
}

void Sidebar::paintEvent(QPaintEvent*) {
    const VeskoColors& colors = VeskoColors::of(this);
    QPainter painter(this);
    painter.fillRect(rect(), colors.sidebar);
    // Opaque, as the line lies on the sidebar's own colour: blending a translucent one runs row by row,
    // which Qt spreads over a pool of threads for a line this tall.
    painter.fillRect(QRectF(width() - 1, 0, 0.5, height()), blendOver(colors.sidebar, colors.hairline));
    if (auto* divider = findChild<QWidget*>(QStringLiteral("sidebarDivider"))) {
        // Stops 1 short of the right edge, where the vertical hairline runs. A thickness of 0.5 is
        // one device pixel at a scale of 2.
        painter.fillRect(QRectF(0, divider->y(), width() - 1, 0.5), colors.hairline);
    }
}

} // namespace vesko
