#pragma once

#include "vesko_core/profiles.h"
#include "vesko_desktop/ui/controls/keyed_rows.h"

#include <QWidget>
#include <functional>
#include <vector>

class QCheckBox;
class QVBoxLayout;

namespace vesko {

class GroupRow;
class TextLabel;
class VIconButton;
template <typename T>
class Segmented;

// What one filter row shows.
struct FilterRowInput {
    QString id;
    QString name;
    QString description;
    bool value = false;
    // Always-on filters cannot be changed.
    bool always = false;
};

// What one network row shows; the page works it out from the state.
struct NetworkRowInput {
    QString id;
    QString name;
    bool beta = false;
    NetworkMode shownMode = NetworkMode::filtered;
    QString subtitle;
    bool expanded = false;
    std::vector<FilterRowInput> filters;
};

// A distraction filter of a network: a check box showing the profile's value, the name and the
// description, and "Always on" for filters that cannot be turned off. The check box never keeps a
// click's change itself: it shows the value it was given until it is given another.
class FilterRow : public QWidget {
    Q_OBJECT

public:
    explicit FilterRow(QWidget* parent = nullptr);

    void setInput(const FilterRowInput& input);
    // Called with the value the user asked for.
    void setOnChanged(std::function<void(bool)> onChanged) { m_onChanged = std::move(onChanged); }

    QCheckBox* checkBox() const { return m_check; }

private:
    QCheckBox* m_check;
    TextLabel* m_name;
    TextLabel* m_description;
    TextLabel* m_always;
    bool m_value = false;
    std::function<void(bool)> m_onChanged;
};

// The network's name in weight 600, with a quiet "Beta" after it, on one line cut with an ellipsis.
class NetworkTitle : public QWidget {
    Q_OBJECT

public:
    explicit NetworkTitle(QWidget* parent = nullptr);

    void setTitle(const QString& name, bool beta);
    QString text() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont nameFont() const;
    QFont betaFont() const;

    QString m_name;
    bool m_beta = false;
};

// One social network (objectName "network-{id}"): the chevron that opens its filter list, the name,
// the filter count, the mode segments ("mode-{id}") and, when open, the filter rows.
class NetworkRow : public QWidget {
    Q_OBJECT

public:
    explicit NetworkRow(QWidget* parent = nullptr);

    void setInput(const NetworkRowInput& input);
    void setOnMode(std::function<void(NetworkMode)> onMode);
    void setOnToggle(std::function<void()> onToggle) { m_onToggle = std::move(onToggle); }
    void setOnFilter(std::function<void(const QString& filterId, bool value)> onFilter) {
        m_onFilter = std::move(onFilter);
    }

    GroupRow* row() const { return m_row; }
    QWidget* filterList() const { return m_filters; }
    VIconButton* chevron() const { return m_chevron; }

private:
    GroupRow* m_row;
    VIconButton* m_chevron;
    NetworkTitle* m_title;
    Segmented<NetworkMode>* m_mode;
    QWidget* m_filters;
    QVBoxLayout* m_filterLayout;
    KeyedRows<QString, FilterRow> m_filterRows;
    std::function<void()> m_onToggle;
    std::function<void(const QString&, bool)> m_onFilter;
};

} // namespace vesko
