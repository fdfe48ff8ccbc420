#pragma once

#include "text_label.h"

#include <QPointer>
#include <QWidget>

class QHBoxLayout;
class QVBoxLayout;

namespace vesko {

// Rows stacked between a hairline above the first and below the last, with a hairline divider between
// consecutive visible rows. Each line has a 1-pixel slot of its own and is drawn 0.5 thick.
class Group : public QWidget {
    Q_OBJECT

public:
    explicit Group(QWidget* parent = nullptr);

    void addRow(QWidget* row);
    void insertRow(int index, QWidget* row);
    int rowCount() const;
    // The layout holding the rows only, for a keyed-row reconciler.
    QVBoxLayout* rowLayout() const { return m_rows; }

    // Where the lines are drawn, top to bottom (what paintEvent fills).
    std::vector<QRectF> lines() const;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QVBoxLayout* m_rows;
};

// A row of a Group: at least 44 high, with an optional leading control, the title and optional
// subtitle in a column taking the remaining width, and an optional trailing control, both centred
// vertically. Setting a control takes ownership; the one it replaces is deleted.
class GroupRow : public QWidget {
    Q_OBJECT

public:
    explicit GroupRow(const QString& title = {}, const QString& subtitle = {}, QWidget* parent = nullptr);

    // Set the default title and subtitle texts (13 points in `text`; 12 points in `textSecondary`).
    // An empty subtitle hides it.
    void setTitle(const QString& title);
    void setSubtitle(const QString& subtitle);
    TextLabel* titleLabel() const { return m_titleLabel; }
    TextLabel* subtitleLabel() const { return m_subtitleLabel; }

    // Replace the default title or subtitle with a control of one's own; null restores the default.
    void setTitleWidget(QWidget* title);
    void setSubtitleWidget(QWidget* subtitle);
    void setLeading(QWidget* leading);
    void setTrailing(QWidget* trailing);
    QWidget* leading() const { return m_leading; }
    QWidget* trailing() const { return m_trailing; }

private:
    void replace(QPointer<QWidget>& slot, QWidget* widget);
    void rebuild();

    QHBoxLayout* m_layout;
    QVBoxLayout* m_column;
    TextLabel* m_titleLabel;
    TextLabel* m_subtitleLabel;
    QPointer<QWidget> m_title;
    QPointer<QWidget> m_subtitle;
    QPointer<QWidget> m_leading;
    QPointer<QWidget> m_trailing;
};

} // namespace vesko
