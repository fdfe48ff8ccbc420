#pragma once

#include "vesko_desktop/agent/agent_state.h"
#include "vesko_desktop/ui/controls/keyed_rows.h"
#include "vesko_desktop/ui/controls/page.h"

#include <memory>

namespace vesko {

class Figure;
class Group;
class NetworkCountsRow;
class TextLabel;

// Three counts side by side: short videos hidden, feeds and sites blocked, ads blocked.
class Totals : public QWidget {
    Q_OBJECT

public:
    explicit Totals(QWidget* parent = nullptr);

    void setCounts(const Counts& counts);
    // The figures as shown, in cell order.
    QStringList figures() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<Figure*> m_figures;
    std::vector<QWidget*> m_cells;
};

// What the agent counted, today and in all, and today network by network. It reads only the state it
// is given and sends nothing.
//
// Reached by objectName: "todayTotals", "allTimeTotals", "networkCounts" (the group), "counts-{id}".
class ActivityPage : public VPage {
    Q_OBJECT

public:
    explicit ActivityPage(QWidget* parent = nullptr);
    ~ActivityPage() override;

    void setState(const AgentState& state);

    Totals* today() const { return m_today; }
    Totals* allTime() const { return m_allTime; }
    Group* networks() const { return m_networks; }

private:
    Totals* m_today;
    Totals* m_allTime;
    Group* m_networks;
    std::unique_ptr<KeyedRows<QString, NetworkCountsRow>> m_rows;
};

// One row of the per-network table: the name and today's three counts, "–" for none.
class NetworkCountsRow : public QWidget {
    Q_OBJECT

public:
    explicit NetworkCountsRow(QWidget* parent = nullptr);

    void setNetwork(const QString& name, const Counts& today);
    QString name() const;
    QStringList figures() const;

private:
    TextLabel* m_name;
    std::vector<Figure*> m_figures;
};

} // namespace vesko
