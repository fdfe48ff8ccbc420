/*
 * Builds the week schedule dialog, keeps its controls in step with one ScheduleEditorState, and
 * hands the result to a coroutine that waits for it. The kind switch, presets, Clear, the overlay
 * toggle and Delete change m_state, then call the canvas's sync() and refresh(); edits drawn on
 * the canvas come back through its callback and need refresh() alone. refresh() derives the
 * buttons, hint and veil from the state, so no control keeps a truth of its own. Save and cancel
 * both end in finish(), which gives up its callback as it answers. Scrolling and column alignment
 * need a settled layout and so wait for the first showEvent().
 */
#include "schedule_editor.h"

#include "vesko_desktop/format.h"
#include "vesko_desktop/theme.h"
#include "vesko_desktop/ui/controls/buttons.h"
#include "vesko_desktop/ui/controls/flow_layout.h"
#include "vesko_desktop/ui/controls/hairline.h"
#include "vesko_desktop/ui/controls/inert_veil.h"
#include "vesko_desktop/ui/controls/keyboard_highlight.h"
#include "vesko_desktop/ui/controls/segmented.h"
#include "vesko_desktop/ui/controls/switch.h"
#include "vesko_desktop/ui/controls/tabular_text.h"
#include "vesko_desktop/ui/controls/text_label.h"
#include "vesko_desktop/ui/overlay_host.h"

#include <QFontMetricsF>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <coroutine>
#include <utility>

namespace vesko {

using namespace scheduleGrid;

namespace {

// A one-click week. Days run from 1 (Monday) to 7, start and end are minutes from midnight: 540 is
// 9 × 60, so 9:00, and 1020 is 17:00.
struct Preset {
    QString label;
    std::vector<int> days;
    int start;
    int end;
};

// Built on the first call and kept for the life of the program. The position in the list becomes
// part of the button's object name ("preset-0"), so reordering the entries renames the buttons.
const std::vector<Preset>& presets() {
    static const std::vector<Preset> list{
        {QStringLiteral("Weekdays 9–5"), {1, 2, 3, 4, 5}, 540, 1020},
        {QStringLiteral("Every day 9–5"), {1, 2, 3, 4, 5, 6, 7}, 540, 1020},
        {QStringLiteral("Evenings 18–23"), {1, 2, 3, 4, 5, 6, 7}, 1080, 1380},
    };
    return list;
}

// The clickable text next to the overlay switch.
class TextToggle : public Pressable {
public:
    TextToggle(const QString& text, QWidget* parent)
        : Pressable(parent)
        , m_text(text) {
        setAccessibleName(text);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    // The text's width is rounded up, since cutting a fraction of a pixel could clip the last
    // letter. It is measured with the same textFont() that paintEvent() draws with; the two must
    // stay the same for the text to fit.
    QSize sizeHint() const override {
        return {static_cast<int>(std::ceil(QFontMetricsF(textFont()).horizontalAdvance(m_text))), 30};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setFont(textFont());
        painter.setPen(VeskoColors::of(this).textSecondary);
        painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, m_text);
        focusRing(painter, this, QRectF(rect()), state().focused, false, 6);
    }

private:
    QFont textFont() const { return pixelFont(font(), 13); }

    QString m_text;
};

// The hour labels left of the grid, each centred on its hour line.
class HourLabels : public QWidget {
public:
    explicit HourLabels(QWidget* parent)
        : QWidget(parent) {
        setFixedWidth(labelColumnWidth);
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        painter.setFont(pixelFont(font(), 11));
        painter.setPen(VeskoColors::of(this).textSecondary);
        // Both ends of the day get a label, so there are 25 of them, from 0 to 24 × 60 minutes.
        for (int i = 0; i <= 24; ++i) {
            // The box is 14 high and starts 7 above the hour line, which puts the text's middle on
            // the line. The 8 taken off the width keeps the text clear of the grid.
            const QRectF box(0, inset + hourHeight * i - 7, width() - 8, 14);
            // Scrolling exposes narrow strips, and labels outside the strip being repainted are
            // skipped.
            if (box.intersects(event->rect())) {
                drawTabular(painter, box, Qt::AlignRight | Qt::AlignVCenter, minutesLabel(i * 60));
            }
        }
    }
};

// Fills the overlay layer and places the dialog 40 from the window's sides and 32 from its top and
// bottom, as wide as that allows up to 1080 but at least 600. A press beside the dialog cancels it.
class EditorPlacement : public QWidget {
public:
    explicit EditorPlacement(ScheduleEditor* editor)
        : m_editor(editor) {
        // The placement becomes the dialog's parent and so its owner: deleting the placement
        // deletes the dialog.
        editor->setParent(this);
    }

protected:
    void resizeEvent(QResizeEvent*) override {
        // A 1400 wide window leaves 1320, cut to 1080 and placed at x = 160. A 700 wide one gives
        // 620 at x = 40. At 640 the minimum of 600 wins and the side gaps shrink to 20.
        const int width = std::clamp(this->width() - 80, 600, 1080);
        const int height = qMax(0, this->height() - 64);
        m_editor->setGeometry((this->width() - width) / 2, 32, width, height);
    }
    void mousePressEvent(QMouseEvent* event) override {
        // Qt passes a press that the dialog ignores on to this parent, so the press may lie inside
        // the dialog; hence the test of its rectangle before cancelling. Accepting it stops it
        // from travelling further up.
        event->accept();
        if (!m_editor->geometry().contains(event->position().toPoint())) {
            m_editor->cancel();
        }
    }

private:
    ScheduleEditor* m_editor;
};

// A short text on a `surface` card with a `hairline` border.
class CardLabel : public TextLabel {
public:
    CardLabel(const QString& text, QWidget* parent)
        : TextLabel(text, {.pixelSize = 13}, parent) {
        setObjectName(QStringLiteral("allTheTimeCard"));
        setContentsMargins(18, 12, 18, 12);
        setSingleLine(true);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        {
            // This painter lives in its own scope because it must be finished before the base
            // class opens another on the same widget; Qt allows one active painter per widget.
            const VeskoColors& colors = VeskoColors::of(this);
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(QPen(colors.hairline, 1));
            painter.setBrush(colors.surface);
            // Moving the outline in by half a pixel centres the 1 wide pen on whole pixels, which
            // keeps the border sharp and inside the widget.
            painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 7.5, 7.5);
        }
        TextLabel::paintEvent(event);
    }
};

} // namespace

// The day headers, lined up with the canvas's columns.
class ScheduleDayRow : public QWidget {
public:
    ScheduleDayRow(int today, QWidget* parent)
        : QWidget(parent)
        , m_today(today) {
        setFixedHeight(34);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    // Takes the canvas's left edge and width in this row's own coordinates. It is called on every
    // canvas resize, so unchanged values return early without a repaint.
    void setColumns(qreal left, qreal width) {
        if (left == m_left && width == m_width) {
            return;
        }
        m_left = left;
        m_width = width;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const VeskoColors& colors = VeskoColors::of(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QFont font = pixelFont(this->font(), 12, 600);
        const QFontMetricsF metrics(font);
        painter.setFont(font);
        // The columns must divide the width as the canvas does. With a width of 700 a cell is 100,
        // and day 3 starts 200 right of m_left.
        const qreal cell = m_width / 7;
        for (int day = 1; day <= 7; ++day) {
            const QString name = dayName(day);
            const QRectF box(m_left + (day - 1) * cell, 0, cell, height());
            if (day == m_today) {
                // The pill behind today's name is sized from the text, 8 wider on each side and 3
                // taller above and below, then centred in the cell.
                const QSizeF pill(metrics.horizontalAdvance(name) + 16, metrics.height() + 6);
                const QRectF shape(box.center() - QPointF(pill.width() / 2, pill.height() / 2), pill);
                painter.setPen(Qt::NoPen);
                painter.setBrush(colors.pressed);
                painter.drawRoundedRect(shape, 5, 5);
                painter.setPen(colors.accent);
            } else {
                painter.setPen(colors.textSecondary);
            }
            painter.drawText(box, Qt::AlignCenter | Qt::TextSingleLine, name);
        }
    }

private:
    int m_today;
    qreal m_left = labelColumnWidth;
    qreal m_width = 0;
};

ScheduleEditor::ScheduleEditor(QDateTime now, std::vector<OtherSchedule> others, QString name,
                               Schedule initial, QWidget* parent)
    : DialogFrame(parent)
    , m_state(initial)
    , m_today(now.date().dayOfWeek()) {
    setObjectName(QStringLiteral("scheduleEditor"));
    setAccessibleName(QStringLiteral("Schedule editor"));
    setFocusPolicy(Qt::ClickFocus);
    auto* layout = new QVBoxLayout(this);
    // Inside the frame's outline, so that the week and the scroll bar never paint over it.
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    // The header asks whether there are other schedules before the list is moved into buildWeek()
    // below; afterwards it could no longer be relied on. The header's callbacks use m_canvas,
    // which does not exist yet, but they run on user input, after construction.
    layout->addLayout(buildHeader(name, !others.empty()));
    layout->addWidget(new Hairline(Qt::Horizontal, 0, this));
    layout->addWidget(buildWeek(now.time().hour() * 60 + now.time().minute(), std::move(others)), 1);
    layout->addWidget(new Hairline(Qt::Horizontal, 0, this));
    layout->addLayout(buildFooter());
    addShortcuts();
    // Comes last because it touches controls from the header, the week and the footer.
    refresh();
}

// The title, then the kind, the presets, Clear and the overlay switch.
QLayout* ScheduleEditor::buildHeader(const QString& name, bool hasOthers) {
    auto* header = new QVBoxLayout;
    header->setContentsMargins(22, 20, 22, 14);
    header->setSpacing(0);
    auto* title = new TextLabel(QStringLiteral("When does ‘%1’ run?").arg(name), textStyles::heading, this);
    title->setObjectName(QStringLiteral("scheduleTitle"));
    title->setSingleLine(true);
    header->addWidget(title);
    header->addSpacing(14);
    auto* controls = new QHBoxLayout;
    controls->setSpacing(0);
    m_kind = new Segmented<bool>(this);
    m_kind->setObjectName(QStringLiteral("scheduleKind"));
    m_kind->setItems({{false, QStringLiteral("All the time")}, {true, QStringLiteral("On a schedule")}});
    // Switching to a schedule may fill in default blocks, so the canvas and the footer both have
    // to follow.
    m_kind->setOnChanged([this](const bool& scheduled) {
        m_state.setScheduled(scheduled);
        m_canvas->sync();
        refresh();
    });
    controls->addWidget(m_kind, 0, Qt::AlignTop);
    controls->addSpacing(16);
    auto* tools = new QWidget(this);
    auto* flow = new FlowLayout(tools, 2, 6, Qt::AlignRight);
    for (size_t i = 0; i < presets().size(); ++i) {
        const Preset& preset = presets()[i];
        auto* button = new VButton(preset.label, ButtonKind::plain, tools);
        button->setObjectName(QStringLiteral("preset-%1").arg(i));
        // The preset is captured by copy, so the action does not depend on the loop's reference.
        button->setAction([this, preset] {
            m_state.preset(preset.days, preset.start, preset.end);
            m_canvas->sync();
            refresh();
        });
        flow->addWidget(button);
    }
    // Created without an action; refresh() gives it one while there are blocks to clear.
    m_clear = new VButton(QStringLiteral("Clear"), ButtonKind::plain, tools);
    m_clear->setObjectName(QStringLiteral("scheduleClear"));
    flow->addWidget(m_clear);
    // Without other profiles the toggle is not built and m_othersSwitch stays null, which
    // refresh() checks for.
    if (hasOthers) {
        flow->addWidget(buildOthersToggle(tools));
    }
    controls->addWidget(tools, 1);
    header->addLayout(controls);
    return header;
}

// The separator, "Show other profiles" and its switch: one item of the flow, so that they wrap together.
QWidget* ScheduleEditor::buildOthersToggle(QWidget* parent) {
    auto* group = new QWidget(parent);
    group->setObjectName(QStringLiteral("showOthersGroup"));
    auto* row = new QHBoxLayout(group);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addSpacing(12);
    row->addWidget(new Hairline(Qt::Vertical, 16, group), 0, Qt::AlignVCenter);
    row->addSpacing(12);
    auto* text = new TextToggle(QStringLiteral("Show other profiles"), group);
    text->setObjectName(QStringLiteral("showOthersText"));
    // The text flips the state rather than the switch; refresh() then moves the switch to match.
    // Text and switch thus lead to the same state by separate ways.
    text->setAction([this] {
        m_state.setShowOthers(!m_state.showOthers());
        m_canvas->sync();
        refresh();
    });
    row->addWidget(text);
    row->addSpacing(2);
    m_othersSwitch = new VSwitch(group);
    m_othersSwitch->setObjectName(QStringLiteral("showOthers"));
    m_othersSwitch->setAccessibleLabel(QStringLiteral("Show other profiles"));
    m_othersSwitch->setOnChanged([this](bool show) {
        m_state.setShowOthers(show);
        m_canvas->sync();
        refresh();
    });
    row->addWidget(m_othersSwitch);
    return group;
}

// The day row, a divider and the scrolling grid, with the "all the time" card over them.
QWidget* ScheduleEditor::buildWeek(int nowMinute, std::vector<OtherSchedule> others) {
    auto* week = new QWidget(this);
    auto* weekLayout = new QGridLayout(week);
    weekLayout->setContentsMargins(0, 0, 0, 0);
    // Holds what is dimmed and disabled under "All the time". The card is its sibling in the same
    // grid cell, not its child, so it stays at full strength.
    m_weekContent = new QWidget(week);
    m_weekContent->setObjectName(QStringLiteral("scheduleWeek"));
    auto* weekColumn = new QVBoxLayout(m_weekContent);
    weekColumn->setContentsMargins(0, 0, 0, 0);
    weekColumn->setSpacing(0);
    m_dayRow = new ScheduleDayRow(m_today, m_weekContent);
    weekColumn->addWidget(m_dayRow);
    weekColumn->addWidget(new Hairline(Qt::Horizontal, 0, m_weekContent));
    m_scroll = new QScrollArea(m_weekContent);
    m_scroll->setObjectName(QStringLiteral("scheduleScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The scroll area stays out of the Tab order, leaving the keyboard focus to the canvas inside
    // it.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The content follows the viewport's width, so the columns stretch with the dialog and no
    // horizontal scroll bar is needed. Its height is fixed below, which is what makes it scroll
    // vertically.
    m_scroll->setWidgetResizable(true);
    m_scroll->viewport()->setAutoFillBackground(false);
    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    content->setFixedHeight(static_cast<int>(contentHeight));
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, rightGap, 0);
    row->setSpacing(0);
    row->addWidget(new HourLabels(content));
    // The canvas works on the dialog's own m_state through a pointer, not on a copy, so a block
    // drawn there is what save() reads.
    m_canvas = new ScheduleCanvas(&m_state, m_today, nowMinute, std::move(others), content);
    m_canvas->setOnBlocksChanged([this] { refresh(); });
    // A click on the grid puts the focus on the dialog itself rather than on the canvas, and the
    // dialog's shortcuts keep working from there.
    m_canvas->setOnFocus([this] { setFocus(Qt::MouseFocusReason); });
    // The vertical scroll bar narrows the canvas but not the day row, which lies outside the
    // scroll area, so the columns must be matched again after a resize.
    m_canvas->setOnResized([this] { alignDayRow(); });
    row->addWidget(m_canvas, 1);
    m_scroll->setWidget(content);
    new ScrollFocusRing(m_scroll, m_canvas);
    weekColumn->addWidget(m_scroll, 1);
    weekLayout->addWidget(m_weekContent, 0, 0);
    // "All the time" shows the week at 35 % and makes it inert.
    m_veil = new InertVeil(m_weekContent, 0.35);
    m_allTheTimeCard = new CardLabel(QStringLiteral("This profile runs all the time."), week);
    weekLayout->addWidget(m_allTheTimeCard, 0, 0, Qt::AlignCenter);
    return week;
}

// The hint, Cancel and Save.
QLayout* ScheduleEditor::buildFooter() {
    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(22, 12, 16, 12);
    footer->setSpacing(0);
    m_hint = new TextLabel({}, textStyles::smallSecondary, this);
    m_hint->setObjectName(QStringLiteral("scheduleHint"));
    m_hint->setSingleLine(true);
    footer->addWidget(m_hint, 1, Qt::AlignVCenter);
    footer->addSpacing(12);
    auto* cancel = new VButton(QStringLiteral("Cancel"), ButtonKind::secondary, this);
    cancel->setObjectName(QStringLiteral("scheduleCancel"));
    cancel->setAction([this] { this->cancel(); });
    footer->addWidget(cancel);
    footer->addSpacing(8);
    // Like Clear, it starts without an action and gets one from refresh() when the state can be
    // saved.
    m_save = new VButton(QStringLiteral("Save"), ButtonKind::primary, this);
    m_save->setObjectName(QStringLiteral("scheduleSave"));
    footer->addWidget(m_save);
    return footer;
}

ScheduleEditor::~ScheduleEditor() = default;

// Brings the controls in line with m_state. It reads the state and does not change it, so calling
// it once too often does no harm; leaving it out after a change leaves stale buttons or a stale
// hint.
void ScheduleEditor::refresh() {
    const bool scheduled = m_state.scheduled();
    m_kind->setValue(scheduled);
    if (scheduled && !m_state.blocks().empty()) {
        // The action is set on the change from unavailable to available, not on every refresh.
        if (!m_clear->hasAction()) {
            m_clear->setAction([this] {
                m_state.clear();
                m_canvas->sync();
                refresh();
            });
        }
    } else if (m_clear->hasAction()) {
        m_clear->setAction({});
    }
    if (m_othersSwitch) {
        m_othersSwitch->setValue(m_state.showOthers());
    }

    // "All the time" dims the week and makes it inert.
    m_weekContent->setEnabled(scheduled);
    m_veil->setActive(!scheduled);
    m_allTheTimeCard->setVisible(!scheduled);
    if (!scheduled) {
        // The card shares its place with the week and has to be lifted above it to be seen.
        m_allTheTimeCard->raise();
    }

    if (!scheduled) {
        m_hint->setText(QStringLiteral("Runs every day, around the clock."));
        m_hint->setColorRole(ColorRole::textSecondary);
    } else if (!m_state.blocks().empty()) {
        m_hint->setText(QStringLiteral(
            "Drag to add time, drag an edge to change it, select a block and press Delete to remove it."));
        m_hint->setColorRole(ColorRole::textSecondary);
    } else {
        // Reached with a schedule chosen but no blocks, the one state that cannot be saved; the
        // danger colour explains why Save has lost its action.
        m_hint->setText(QStringLiteral("Draw at least one block, or choose All the time."));
        m_hint->setColorRole(ColorRole::danger);
    }
    if (m_state.canSave()) {
        if (!m_save->hasAction()) {
            m_save->setAction([this] { save(); });
        }
    } else if (m_save->hasAction()) {
        m_save->setAction({});
    }
}

// Maps the canvas's origin through the scroll area into m_weekContent, then subtracts the row's
// own x, as setColumns() expects row coordinates. With the canvas at 60 and the row at 0, the
// columns start at 60.
void ScheduleEditor::alignDayRow() {
    const QPoint canvasAt = m_canvas->mapTo(m_weekContent, QPoint(0, 0));
    m_dayRow->setColumns(canvasAt.x() - m_dayRow->x(), m_canvas->width());
}

void ScheduleEditor::save() {
    // The shortcuts call this directly, without the button, so the state is checked here as well.
    if (!m_state.canSave()) {
        return;
    }
    // The two levels of optional differ: a choice without a schedule means saved as "all the
    // time", while no choice at all, as cancel() sends, means nothing was saved.
    finish(ScheduleChoice{m_state.choice()});
}

void ScheduleEditor::cancel() {
    finish(std::nullopt);
}

void ScheduleEditor::finish(std::optional<ScheduleChoice> choice) {
    // The callback is taken out of the member before it runs. A second save or cancel, even one
    // made from inside the callback, finds it empty and does nothing, so the waiting side gets one
    // answer.
    if (const auto onClose = std::exchange(m_onClose, {})) {
        onClose(std::move(choice));
    }
}

void ScheduleEditor::deleteSelected() {
    // False when no block is selected or the profile runs all the time; the key press then changes
    // nothing.
    if (m_state.deleteSelected()) {
        m_canvas->sync();
        refresh();
    }
}

// The keyboard shortcuts hold wherever the focus is inside the dialog: a shortcut is offered to the
// shortcut map before the focused control sees the key, so Enter saves even on a focused button
// (which answers Space).
void ScheduleEditor::addShortcuts() {
    // Return is the main key and Enter the one on the number pad, and Qt tells them apart.
    // Backspace is listed because Mac keyboards label that key "delete".
    const std::pair<QKeySequence, void (ScheduleEditor::*)()> table[] = {
        {QKeySequence::Save, &ScheduleEditor::save},
        {QKeySequence(Qt::Key_Return), &ScheduleEditor::save},
        {QKeySequence(Qt::Key_Enter), &ScheduleEditor::save},
        {QKeySequence(Qt::Key_Delete), &ScheduleEditor::deleteSelected},
        {QKeySequence(Qt::Key_Backspace), &ScheduleEditor::deleteSelected},
    };
    for (const auto& [keys, action] : table) {
        // The shortcut covers the dialog and its child widgets, not the rest of the window.
        // Without auto-repeat, holding a key down acts once.
        auto* shortcut = new QShortcut(keys, this, this, action, Qt::WidgetWithChildrenShortcut);
        shortcut->setAutoRepeat(false);
    }
}

void ScheduleEditor::showEvent(QShowEvent* event) {
    DialogFrame::showEvent(event);
    // The rest belongs to the first show; a later one keeps the user's scroll position and focus.
    if (m_shown) {
        return;
    }
    m_shown = true;
    // Forces the pending layout now. Until then the scroll bar may have no range, and setValue()
    // would clamp the offset to it.
    if (QLayout* own = layout()) {
        own->activate();
    }
    m_scroll->verticalScrollBar()->setValue(initialScrollOffset(m_state.blocks()));
    alignDayRow();
    setFocus(Qt::OtherFocusReason);
}

QCoro::Task<std::optional<ScheduleChoice>> showScheduleEditor(QWidget* context, QDateTime now,
                                                              std::vector<OtherSchedule> others, QString name,
                                                              Schedule initial) {
    // Without a widget there is no window to open over, which counts as a cancel.
    if (!context) {
        co_return std::nullopt;
    }
    // The dialog starts without a parent; the placement adopts it on the next line.
    auto* editor = new ScheduleEditor(std::move(now), std::move(others), std::move(name), std::move(initial));
    auto* placement = new EditorPlacement(editor);
    OverlayLayer* layer = OverlayHost::of(context)->push(
        placement, LayerOptions{.scrim = true, .dismissible = true, .placement = LayerPlacement::fill});
    editor->setFocus(Qt::OtherFocusReason);
    // The layer's answer is installed as the dialog's close callback, so finish() is what resumes
    // this coroutine. The lambda keeps a plain pointer to the dialog.
    co_return co_await awaitLayer(
        layer, std::optional<ScheduleChoice>(),
        [editor](const LayerAnswer<std::optional<ScheduleChoice>>& answer) { editor->setOnClose(answer); });
}

} // namespace vesko
