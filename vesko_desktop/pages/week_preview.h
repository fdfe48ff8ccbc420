#pragma once

#include "vesko_core/profiles.h"

#include <QWidget>

namespace vesko {

// A small seven-row picture of a schedule, Monday first, with today's day label in the accent colour.
class WeekPreview : public QWidget {
    Q_OBJECT

public:
    static constexpr qreal labelWidth = 34;

    explicit WeekPreview(QWidget* parent = nullptr);

    void setSchedule(const Schedule& schedule);
    // 1 = Monday ... 7 = Sunday.
    void setToday(int today);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont dayFont(bool today) const;
    qreal rowHeight() const;

    Schedule m_schedule;
    int m_today = 1;
};

} // namespace vesko
