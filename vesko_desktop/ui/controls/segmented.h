#pragma once

#include "pressable.h"
#include "value_choice.h"

#include <QStringList>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QHBoxLayout;

namespace vesko {

// One segment of a Segmented: a button announced with its selected state.
class SegmentButton : public Pressable {
    Q_OBJECT

public:
    explicit SegmentButton(QWidget* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text);
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    // Said before the label, "{context}: {label}", where the label alone does not say what it is about.
    void setAccessibleContext(const QString& context);

    QString accessibleText() const override;
    std::optional<bool> accessibleChecked() const override { return m_selected; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    QString m_context;
    bool m_selected = false;
};

// The value-free part of Segmented: the track and its segments, addressed by position.
class SegmentedBase : public QWidget {
    Q_OBJECT

public:
    int count() const { return static_cast<int>(m_segments.size()); }
    SegmentButton* segment(int index) const;
    // What every segment's announcement starts with ("YouTube: Blocked"); empty for the label alone.
    void setAccessibleContext(const QString& context);

protected:
    explicit SegmentedBase(QWidget* parent);

    // Segments are reused by position; surplus ones are hidden and deleted later, so a segment whose
    // action is running when the labels change survives until it returns.
    void setLabels(const QStringList& labels);
    void setCurrentIndex(int index);
    void setChoosable(bool choosable);
    virtual void chosen(int index) = 0;

    void paintEvent(QPaintEvent* event) override;

private:
    void connectSegment(int index);

    QHBoxLayout* m_layout;
    std::vector<SegmentButton*> m_segments;
    QString m_context;
    int m_selected = -1;
    bool m_choosable = false;
};

// A segmented choice over any equality-comparable value type: one segment per item, in order; the
// segment whose value equals the current value is selected. Tapping any segment, also the selected one,
// calls the change action with its value. Without a change action the segments are disabled.
template <typename T>
class Segmented final : public ValueChoice<T, SegmentedBase> {
public:
    using ValueChoice<T, SegmentedBase>::ValueChoice;

    void setOnChanged(std::function<void(const T&)> onChanged) { this->setAction(std::move(onChanged)); }
};

} // namespace vesko
