/*
 * Shows the counts of the agent's state: two blocks of three totals and a table with one row per
 * network. A new state comes in through the page's setState, which fills both totals and then
 * matches the rows to the networks by id. The numbers are drawn by a small widget that gives all
 * digits equal width, so that its size hint, alignment and painting must use the same measure. The
 * three counts keep one fixed order throughout, shared by labels, column titles and values.
 */
#include "activity_page.h"

#include "vesko_desktop/theme.h"
#include "vesko_desktop/ui/controls/accessibility.h"
#include "vesko_desktop/ui/controls/group.h"
#include "vesko_desktop/ui/controls/text_label.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <QtDebug>
#include <array>
#include <cmath>
#include <exception>

namespace vesko {

// A number with tabular figures: every digit takes the width of the widest one, so columns of counts
// line up whatever the font's own figures do.
class Figure : public QWidget {
public:
    Figure(const TextStyle& style, Qt::Alignment alignment, QWidget* parent = nullptr)
        : QWidget(parent)
        , m_style(style)
        , m_alignment(alignment) {
        setKitAccessibleRole(this, QAccessible::StaticText);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }

    QString text() const { return m_text; }

    void setText(const QString& text, ColorRole color) {
        // An unchanged figure costs no new layout or repaint when states arrive often.
        if (text == m_text && color == m_style.color) {
            return;
        }
        m_text = text;
        m_style.color = color;
        setAccessibleName(text);
        // The size hint depends on the text, so the layout has to ask for it again.
        updateGeometry();
        update();
    }

    QSize sizeHint() const override {
        // Rounded up, because a width cut down to whole pixels could clip the last digit.
        const QFontMetricsF metrics(textFont());
        return {static_cast<int>(std::ceil(advance(metrics))), static_cast<int>(std::ceil(metrics.height()))};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::TextAntialiasing);
        const QFont font = textFont();
        painter.setFont(font);
        painter.setPen(VeskoColors::of(this).role(m_style.color));
        const QFontMetricsF metrics(font);
        const qreal cell = digitWidth(metrics);
        qreal x = 0;
        // Left alignment keeps x at 0. A figure 30 wide in a 112 pixel column starts at 82 when
        // aligned right.
        if (m_alignment & Qt::AlignRight) {
            x = width() - advance(metrics);
        } else if (m_alignment & Qt::AlignHCenter) {
            x = (width() - advance(metrics)) / 2;
        }
        // Text is drawn from its baseline, so the line is centred first and the ascent added: in a
        // height of 30, a line of 20 with an ascent of 16 has its baseline at 5 + 16 = 21.
        const qreal baseline = (height() - metrics.height()) / 2 + metrics.ascent();
        // Draws one UTF-16 unit at a time, which suits the digits and dashes used here; a
        // character made of a surrogate pair would be torn apart.
        for (const QChar ch : m_text) {
            const qreal own = metrics.horizontalAdvance(ch);
            const qreal width = ch.isDigit() ? cell : own;
            // A digit narrower than the cell is centred in it: 6 wide in a cell of 10, it moves
            // right by 2, and the next one still starts 10 further on.
            painter.drawText(QPointF(x + (width - own) / 2, baseline), QString(ch));
            x += width;
        }
    }

private:
    // The family comes from the widget's own font; size and weight come from the style.
    QFont textFont() const {
        QFont result = font();
        result.setPixelSize(m_style.pixelSize);
        result.setWeight(static_cast<QFont::Weight>(m_style.weight));
        return result;
    }

    // Measured from the font in use, since fonts differ in which digit is the widest.
    static qreal digitWidth(const QFontMetricsF& metrics) {
        qreal widest = 0;
        for (char digit = '0'; digit <= '9'; ++digit) {
            widest = qMax(widest, metrics.horizontalAdvance(QLatin1Char(digit)));
        }
        return widest;
    }

    // Must add up the same widths that paintEvent steps by, or right-aligned and centred figures
    // would be off and the size hint wrong.
    qreal advance(const QFontMetricsF& metrics) const {
        const qreal cell = digitWidth(metrics);
        qreal total = 0;
        for (const QChar ch : m_text) {
            total += ch.isDigit() ? cell : metrics.horizontalAdvance(ch);
        }
        return total;
    }

    QString m_text;
    TextStyle m_style;
    Qt::Alignment m_alignment;
};

namespace {

// Shared by the column titles and the figures of the rows, which is what keeps them in line.
constexpr int kCountColumn = 112;

// A count written out in full, without grouping separators.
QString digits(std::int64_t count) {
    return QString::number(count);
}

// The one place that sets the order of the counts. The labels in Totals and the column titles in
// ActivityPage are written in the same order and have to change with it.
std::array<std::int64_t, 3> ordered(const Counts& counts) {
    return {counts.hidden, counts.blocked, counts.ads};
}

} // namespace

// Totals

Totals::Totals(QWidget* parent)
    : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    // The lines above and below have a pixel each.
    layout->setContentsMargins(0, 1, 0, 1);
    layout->setSpacing(0);
    const std::array<QString, 3> labels{QStringLiteral("short videos hidden"),
                                        QStringLiteral("feeds and sites blocked"),
                                        QStringLiteral("ads blocked")};
    for (size_t i = 0; i < labels.size(); ++i) {
        auto* cell = new QWidget;
        auto* column = new QVBoxLayout(cell);
        // The first cell has no left margin, so its figure starts at the page's edge; the others
        // stand 20 pixels clear of the line before them.
        column->setContentsMargins(i == 0 ? 0 : 20, 16, 20, 16);
        column->setSpacing(4);
        auto* figure = new Figure({.pixelSize = 22, .weight = 700}, Qt::AlignLeft);
        figure->setObjectName(QStringLiteral("figure"));
        figure->setText(QStringLiteral("0"), ColorRole::text);
        auto* label = new TextLabel(labels[i], textStyles::smallSecondary);
        column->addWidget(figure);
        column->addWidget(label);
        // Takes up spare height, so that figures stay level when a label in another cell wraps.
        column->addStretch(1);
        // Equal stretch shares the width evenly among the cells.
        layout->addWidget(cell, 1);
        m_cells.push_back(cell);
        m_figures.push_back(figure);
    }
}

void Totals::setCounts(const Counts& counts) {
    const auto values = ordered(counts);
    // Relies on the constructor having made one figure for each of the three values.
    for (size_t i = 0; i < values.size(); ++i) {
        m_figures[i]->setText(digits(values[i]), ColorRole::text);
    }
}

QStringList Totals::figures() const {
    QStringList result;
    for (const Figure* figure : m_figures) {
        result.append(figure->text());
    }
    return result;
}

// Draws a line above and below and one at the left edge of the second and third cell. The lines
// are half a unit thick and lie in the pixel that the layout's margins keep free.
void Totals::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QColor hairline = VeskoColors::of(this).hairline;
    painter.fillRect(QRectF(0, 0, width(), 0.5), hairline);
    painter.fillRect(QRectF(0, height() - 1, width(), 0.5), hairline);
    for (size_t i = 1; i < m_cells.size(); ++i) {
        const QRect cell = m_cells[i]->geometry();
        painter.fillRect(QRectF(cell.left(), cell.top(), 0.5, cell.height()), hairline);
    }
}

// NetworkCountsRow

namespace {

QHBoxLayout* tableRow(QWidget* row, int verticalPadding) {
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, verticalPadding, 0, verticalPadding);
    layout->setSpacing(0);
    return layout;
}

} // namespace

NetworkCountsRow::NetworkCountsRow(QWidget* parent)
    : QWidget(parent)
    , m_name(new TextLabel({}, textStyles::body)) {
    QHBoxLayout* layout = tableRow(this, 13);
    m_name->setSingleLine(true);
    // The name takes the width the fixed columns leave, so the counts sit at the right edge
    // whatever the length of the name.
    layout->addWidget(m_name, 1);
    for (int i = 0; i < 3; ++i) {
        auto* figure = new Figure(textStyles::body, Qt::AlignRight);
        figure->setFixedWidth(kCountColumn);
        layout->addWidget(figure);
        m_figures.push_back(figure);
    }
}

void NetworkCountsRow::setNetwork(const QString& name, const Counts& today) {
    m_name->setText(name);
    const auto values = ordered(today);
    for (size_t i = 0; i < values.size(); ++i) {
        // Zeros turn into a quiet dash, so that the networks with something to show stand out. The
        // colour has to be set in both branches, because a row is filled again with later states.
        if (values[i] == 0) {
            m_figures[i]->setText(QStringLiteral("–"), ColorRole::textSecondary);
        } else {
            m_figures[i]->setText(digits(values[i]), ColorRole::text);
        }
    }
}

QString NetworkCountsRow::name() const {
    return m_name->text();
}

QStringList NetworkCountsRow::figures() const {
    QStringList result;
    for (const Figure* figure : m_figures) {
        result.append(figure->text());
    }
    return result;
}

// ActivityPage

ActivityPage::ActivityPage(QWidget* parent)
    : VPage(new PageTitle(QStringLiteral("Activity"),
                          QStringLiteral("What Vesko filtered or blocked on this device.")),
            parent)
    , m_today(new Totals)
    , m_allTime(new Totals)
    , m_networks(new Group) {
    setObjectName(QStringLiteral("activityPage"));
    m_today->setObjectName(QStringLiteral("todayTotals"));
    m_allTime->setObjectName(QStringLiteral("allTimeTotals"));
    m_networks->setObjectName(QStringLiteral("networkCounts"));

    auto* header = new QWidget;
    header->setObjectName(QStringLiteral("networkCountsHeader"));
    QHBoxLayout* headerLayout = tableRow(header, 10);
    const TextStyle headerStyle = textStyles::smallSecondary;
    auto* network = new TextLabel(QStringLiteral("Network"), headerStyle);
    network->setSingleLine(true);
    headerLayout->addWidget(network, 1);
    for (const QString& title :
         {QStringLiteral("Short videos"), QStringLiteral("Feeds"), QStringLiteral("Ads")}) {
        auto* label = new TextLabel(title, headerStyle);
        label->setSingleLine(true);
        label->setAlignment(Qt::AlignRight);
        label->setFixedWidth(kCountColumn);
        headerLayout->addWidget(label);
    }
    m_networks->addRow(header);
    m_rows = std::make_unique<KeyedRows<QString, NetworkCountsRow>>(m_networks->rowLayout(), 1);

    addContent(new SectionLabel(QStringLiteral("Today")));
    addContent(m_today);
    addContent(new SectionLabel(QStringLiteral("By network, today")));
    addContent(m_networks);
    addContent(new SectionLabel(QStringLiteral("All time")));
    addContent(m_allTime);
}

ActivityPage::~ActivityPage() = default;

void ActivityPage::setState(const AgentState& state) {
    m_today->setCounts(state.today());
    m_allTime->setCounts(state.allTime());
    struct Entry {
        QString id;
        QString name;
        Counts today;
    };
    std::vector<Entry> entries;
    // Reading an entry can throw. All its values are copied out here, so that a malformed network
    // is logged and left out while the others still show, and the rows below work on plain values.
    for (const NetworkView& network : state.networks()) {
        try {
            entries.push_back({network.id(), network.name(), network.today()});
        } catch (const std::exception& error) {
            qWarning().noquote() << "A network entry of the agent's state could not be read:" << error.what();
        }
    }
    // The id is the key, so the object name can be set once when the row is made, while the name
    // and counts are written again from each entry.
    m_rows->reconcile(
        entries, [](const Entry& entry) { return entry.id; },
        [](const Entry& entry) {
            auto* row = new NetworkCountsRow;
            row->setObjectName(QStringLiteral("counts-") + entry.id);
            return row;
        },
        [](NetworkCountsRow* row, const Entry& entry) { row->setNetwork(entry.name, entry.today); });
}

} // namespace vesko
