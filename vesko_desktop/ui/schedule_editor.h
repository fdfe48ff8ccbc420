#pragma once

#include "vesko_core/profiles.h"
#include "vesko_desktop/ui/dialogs.h"
#include "vesko_desktop/ui/schedule_canvas.h"
#include "vesko_desktop/ui/schedule_grid.h"

#include <QDateTime>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

class QScrollArea;

namespace vesko {

class InertVeil;
class ScheduleDayRow;
class TextLabel;
class VButton;
class VSwitch;
template <typename T>
class Segmented;

// What the schedule editor is saved with: a schedule, or none for "all the time".
struct ScheduleChoice {
    std::optional<Schedule> schedule;

    bool operator==(const ScheduleChoice&) const = default;
};

// Opens the schedule editor as a modal dialog over the context's window. Completes with the choice it
// is saved with, or none when it is cancelled ("Cancel", Escape, a click outside, the window closing).
// Never spins a nested event loop.
QCoro::Task<std::optional<ScheduleChoice>> showScheduleEditor(QWidget* context, QDateTime now,
                                                              std::vector<OtherSchedule> others, QString name,
                                                              Schedule initial);

// The dialog itself (objectName "scheduleEditor"), which is also the focus target of the shortcuts:
// Command-S (Ctrl-S) and Enter save, Delete and Backspace remove the selected block.
class ScheduleEditor : public DialogFrame {
    Q_OBJECT

public:
    ScheduleEditor(QDateTime now, std::vector<OtherSchedule> others, QString name, Schedule initial,
                   QWidget* parent = nullptr);
    ~ScheduleEditor() override;

    const ScheduleEditorState& state() const { return m_state; }
    ScheduleCanvas* canvas() const { return m_canvas; }
    QScrollArea* scrollArea() const { return m_scroll; }

    // Called once, with the choice on save and with none on cancel.
    void setOnClose(std::function<void(std::optional<ScheduleChoice>)> onClose) {
        m_onClose = std::move(onClose);
    }

    void save();
    void cancel();
    void deleteSelected();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLayout* buildHeader(const QString& name, bool hasOthers);
    QWidget* buildOthersToggle(QWidget* parent);
    QWidget* buildWeek(int nowMinute, std::vector<OtherSchedule> others);
    QLayout* buildFooter();
    void addShortcuts();
    void refresh();
    void alignDayRow();
    void finish(std::optional<ScheduleChoice> choice);

    ScheduleEditorState m_state;
    int m_today;
    std::function<void(std::optional<ScheduleChoice>)> m_onClose;
    bool m_shown = false;

    Segmented<bool>* m_kind;
    VButton* m_clear;
    VSwitch* m_othersSwitch = nullptr;
    QWidget* m_weekContent;
    InertVeil* m_veil;
    QWidget* m_allTheTimeCard;
    ScheduleDayRow* m_dayRow;
    QScrollArea* m_scroll;
    ScheduleCanvas* m_canvas;
    TextLabel* m_hint;
    VButton* m_save;
};

} // namespace vesko
