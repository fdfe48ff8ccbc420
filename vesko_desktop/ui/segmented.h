#pragma once

#include "pressable.h"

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

    QString accessibleText() const override { return m_text; }
    std::optional<bool> accessibleChecked() const override { return m_selected; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    bool m_selected = false;
};

// The value-free part of Segmented: the track and its segments, addressed by position.
class SegmentedBase : public QWidget {
    Q_OBJECT

public:
    int count() const { return static_cast<int>(m_segments.size()); }
    SegmentButton* segment(int index) const;

protected:
    explicit SegmentedBase(QWidget* parent);

    // Segments are reused by position; surplus ones are hidden and deleted later, so a segment whose
    // action is running when the labels change survives until it returns.
    void setLabels(const QStringList& labels);
    void setSelectedIndex(int index);
    void setChoosable(bool choosable);
    virtual void chosen(int index) = 0;

    void paintEvent(QPaintEvent* event) override;

private:
    void connectSegment(int index);

    QHBoxLayout* m_layout;
    std::vector<SegmentButton*> m_segments;
    int m_selected = -1;
    bool m_choosable = false;
};

// A segmented choice over any equality-comparable value type: one segment per item, in order; the
// segment whose value equals the current value is selected. Tapping any segment, also the selected one,
// calls the change action with its value. Without a change action the segments are disabled.
template <typename T>
class Segmented final : public SegmentedBase {
public:
    using Items = std::vector<std::pair<T, QString>>;

    explicit Segmented(QWidget* parent = nullptr)
        : SegmentedBase(parent) {}

    void setItems(Items items) {
        if (items == m_items) {
            return;
        }
        m_items = std::move(items);
        QStringList labels;
        for (const auto& item : m_items) {
            labels.append(item.second);
        }
        setLabels(labels);
        syncSelection();
    }

    void setValue(const T& value) {
        if (m_value && *m_value == value) {
            return;
        }
        m_value = value;
        syncSelection();
    }

    const std::optional<T>& value() const { return m_value; }

    void setOnChanged(std::function<void(const T&)> onChanged) {
        m_onChanged = std::move(onChanged);
        setChoosable(static_cast<bool>(m_onChanged));
    }

protected:
    void chosen(int index) override {
        if (!m_onChanged || index < 0 || index >= static_cast<int>(m_items.size())) {
            return;
        }
        const T value = m_items[static_cast<size_t>(index)].first;
        const auto onChanged = m_onChanged;
        onChanged(value);
    }

private:
    void syncSelection() {
        int index = -1;
        for (size_t i = 0; m_value && i < m_items.size(); ++i) {
            if (m_items[i].first == *m_value) {
                index = static_cast<int>(i);
                break;
            }
        }
        setSelectedIndex(index);
    }

    Items m_items;
    std::optional<T> m_value;
    std::function<void(const T&)> m_onChanged;
};

} // namespace vesko
