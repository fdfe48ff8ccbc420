/*
 * Shows one social network as a row, with its filter rows beneath while the list is open. State
 * flows down: NetworkRow::setInput hands one complete input to the title, the chevron, the mode
 * segments and, when open, to a FilterRow for each filter. Clicks flow up through stored
 * callbacks. Neither the open state nor a filter's new value is kept after a click, so the look
 * changes only with the next setInput. NetworkTitle paints its own text so that two fonts can
 * share one line and be cut together.
 */
#include "network_row.h"

#include "vesko_desktop/theme.h"
#include "vesko_desktop/ui/controls/buttons.h"
#include "vesko_desktop/ui/controls/group.h"
#include "vesko_desktop/ui/controls/segmented.h"
#include "vesko_desktop/ui/controls/text_label.h"

#include <QCheckBox>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <cmath>

namespace vesko {

namespace {

// The two leading spaces are the gap after the name. They are measured and drawn as part of the
// string, so sizeHint and paintEvent need no separate spacing.
const QString kBeta = QStringLiteral("  Beta");

} // namespace

FilterRow::FilterRow(QWidget* parent)
    : QWidget(parent)
    , m_check(new QCheckBox(this))
    , m_name(new TextLabel({}, {.pixelSize = 13}, this))
    , m_description(
          new TextLabel({}, {.pixelSize = 12, .color = ColorRole::textSecondary, .lineHeight = 1.4}, this))
    , m_always(new TextLabel(QStringLiteral("Always on"),
                             {.pixelSize = 12, .color = ColorRole::textSecondary}, this)) {
    m_check->setObjectName(QStringLiteral("filterCheck"));
    m_name->setObjectName(QStringLiteral("filterName"));
    m_description->setObjectName(QStringLiteral("filterDescription"));
    m_always->setObjectName(QStringLiteral("filterAlwaysOn"));
    m_always->setSingleLine(true);
    m_always->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);

    // The fixed box makes names start at the same x in every row, 22 + 6 = 28 pixels in, whatever
    // width the style gives the check box.
    auto* box = new QWidget(this);
    box->setFixedSize(22, 20);
    auto* boxLayout = new QHBoxLayout(box);
    boxLayout->setContentsMargins(0, 0, 0, 0);
    m_check->setParent(box);
    boxLayout->addWidget(m_check, 0, Qt::AlignLeft | Qt::AlignVCenter);

    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 1, 0, 0);
    column->setSpacing(1);
    column->addWidget(m_name);
    column->addWidget(m_description);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 3, 0, 3);
    layout->setSpacing(0);
    layout->addWidget(box, 0, Qt::AlignTop);
    layout->addSpacing(6);
    layout->addLayout(column, 1);
    layout->addSpacing(12);
    layout->addWidget(m_always, 0, Qt::AlignTop);

    // clicked is emitted for the user's clicks but not for setChecked, so neither the reset below
    // nor setInput reports a change. With a value of true, a click arrives as false, the box goes
    // back to true and the callback gets false.
    connect(m_check, &QCheckBox::clicked, this, [this](bool checked) {
        // The check box shows the agent's value; the click only asks for a change.
        m_check->setChecked(m_value);
        if (m_onChanged) {
            // The callback may lead to a new setInput on the network row, which replaces
            // m_onChanged while it is still running. The local copy keeps the function alive until
            // it returns.
            const auto onChanged = m_onChanged;
            onChanged(checked);
        }
    });
}

// The value is stored as well as shown, because the click handler needs it to undo the check box's
// own toggle. An always-on filter is disabled but still shows the value it was given.
void FilterRow::setInput(const FilterRowInput& input) {
    m_value = input.value;
    if (m_check->isChecked() != input.value) {
        m_check->setChecked(input.value);
    }
    m_check->setEnabled(!input.always);
    m_check->setAccessibleName(input.name);
    m_name->setText(input.name);
    m_description->setText(input.description);
    m_description->setVisible(!input.description.isEmpty());
    m_always->setVisible(input.always);
}

NetworkTitle::NetworkTitle(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("networkTitle"));
    // The ignored width lets the layout make the title narrower than its text, which paintEvent
    // then cuts. The height stays at the hint.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

// Repeating the same title costs no layout or repaint. A real change needs updateGeometry too,
// since the size hint depends on both the name and the Beta mark.
void NetworkTitle::setTitle(const QString& name, bool beta) {
    if (name == m_name && beta == m_beta) {
        return;
    }
    m_name = name;
    m_beta = beta;
    setAccessibleName(text());
    updateGeometry();
    update();
}

QString NetworkTitle::text() const {
    return m_beta ? m_name + kBeta : m_name;
}

QFont NetworkTitle::nameFont() const {
    QFont result = font();
    result.setPixelSize(13);
    result.setWeight(QFont::DemiBold);
    return result;
}

QFont NetworkTitle::betaFont() const {
    QFont result = font();
    result.setPixelSize(12);
    return result;
}

// Widths are rounded up: 80.2 for the name and 30.1 for Beta give 111. Rounding down to 110 would
// leave too little room and paintEvent would cut the text.
QSize NetworkTitle::sizeHint() const {
    const QFontMetricsF metrics(nameFont());
    qreal width = metrics.horizontalAdvance(m_name);
    if (m_beta) {
        width += QFontMetricsF(betaFont()).horizontalAdvance(kBeta);
    }
    return {static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(metrics.height()))};
}

QSize NetworkTitle::minimumSizeHint() const {
    return {0, sizeHint().height()};
}

// There are three cases. With a name 80 wide and Beta 30 wide, a width of 110 draws both in full,
// 95 draws the name and cuts Beta to the remaining 15, and 60 cuts the name and drops Beta.
void NetworkTitle::paintEvent(QPaintEvent*) {
    const VeskoColors& colors = VeskoColors::of(this);
    QPainter painter(this);
    const QFontMetricsF nameMetrics(nameFont());
    const QFontMetricsF betaMetrics(betaFont());
    const qreal betaWidth = m_beta ? betaMetrics.horizontalAdvance(kBeta) : 0;
    const qreal baseline = (height() - nameMetrics.height()) / 2 + nameMetrics.ascent();
    painter.setFont(nameFont());
    painter.setPen(colors.text);
    const qreal room = width();
    if (nameMetrics.horizontalAdvance(m_name) + betaWidth <= room) {
        painter.drawText(QPointF(0, baseline), m_name);
        if (m_beta) {
            painter.setFont(betaFont());
            painter.setPen(colors.textSecondary);
            painter.drawText(QPointF(nameMetrics.horizontalAdvance(m_name), baseline), kBeta);
        }
        return;
    }
    // Too narrow: the line is cut with an ellipsis, in the name when it does not fit on its own.
    if (nameMetrics.horizontalAdvance(m_name) >= room || !m_beta) {
        painter.drawText(QPointF(0, baseline), nameMetrics.elidedText(m_name, Qt::ElideRight, room));
        return;
    }
    painter.drawText(QPointF(0, baseline), m_name);
    const qreal used = nameMetrics.horizontalAdvance(m_name);
    painter.setFont(betaFont());
    painter.setPen(colors.textSecondary);
    painter.drawText(QPointF(used, baseline), betaMetrics.elidedText(kBeta, Qt::ElideRight, room - used));
}

// The filter layout is built on m_filters and m_filterRows on that layout, so the header must keep
// declaring these three members in this order.
NetworkRow::NetworkRow(QWidget* parent)
    : QWidget(parent)
    , m_row(new GroupRow({}, {}, this))
    , m_chevron(new VIconButton(Icon::chevronRight, QStringLiteral("Show filters"), 11))
    , m_title(new NetworkTitle)
    , m_mode(new Segmented<NetworkMode>)
    , m_filters(new QWidget(this))
    , m_filterLayout(new QVBoxLayout(m_filters))
    , m_filterRows(m_filterLayout) {
    // The slot keeps its 28 pixels when the chevron is hidden, so the title does not shift when a
    // network becomes blocked.
    auto* slot = new QWidget;
    slot->setFixedSize(28, 28);
    m_chevron->setParent(slot);
    m_chevron->setObjectName(QStringLiteral("filtersChevron"));
    m_chevron->setAction([this] {
        if (m_onToggle) {
            const auto onToggle = m_onToggle;
            onToggle();
        }
    });
    m_row->setLeading(slot);
    m_row->setTitleWidget(m_title);
    m_row->subtitleLabel()->setSingleLine(true);
    m_mode->setItems({{NetworkMode::filtered, QStringLiteral("Filtered")},
                      {NetworkMode::blocked, QStringLiteral("Blocked")}});
    m_row->setTrailing(m_mode);

    m_filters->setObjectName(QStringLiteral("filterList"));
    m_filterLayout->setContentsMargins(40, 0, 0, 12);
    m_filterLayout->setSpacing(4);
    m_filters->hide();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_row);
    layout->addWidget(m_filters);
}

// An empty function is passed on as empty. Wrapped in the lambda it would look set, and calling it
// would throw std::bad_function_call.
void NetworkRow::setOnMode(std::function<void(NetworkMode)> onMode) {
    if (onMode) {
        m_mode->setOnChanged([onMode = std::move(onMode)](const NetworkMode& mode) { onMode(mode); });
    } else {
        m_mode->setOnChanged({});
    }
}

void NetworkRow::setInput(const NetworkRowInput& input) {
    setObjectName(QStringLiteral("network-%1").arg(input.id));
    m_mode->setObjectName(QStringLiteral("mode-%1").arg(input.id));
    m_title->setTitle(input.name, input.beta);
    m_row->setSubtitle(input.subtitle);
    m_mode->setValue(input.shownMode);
    const bool filtered = input.shownMode != NetworkMode::blocked;
    m_chevron->setVisible(filtered);
    m_chevron->setIcon(input.expanded ? Icon::chevronDown : Icon::chevronRight);
    m_chevron->setToolTipText(input.expanded ? QStringLiteral("Hide filters")
                                             : QStringLiteral("Show filters"));
    // Seven rows of the same chevron and segments: a screen reader hears which network each is for.
    m_chevron->setAccessibleName(
        (input.expanded ? QStringLiteral("Hide %1 filters") : QStringLiteral("Show %1 filters"))
            .arg(input.name));
    m_mode->setAccessibleContext(input.name);

    // A blocked network hides its list even when the input says expanded, so the list can reopen
    // once the mode is filtered again.
    const bool open = filtered && input.expanded;
    // A closed list is not updated and keeps its earlier rows. They are brought up to date before
    // setVisible shows them.
    if (open) {
        m_filterRows.reconcile(
            input.filters, [](const FilterRowInput& filter) { return filter.id; },
            [this](const FilterRowInput&) { return new FilterRow(m_filters); },
            [this](FilterRow* row, const FilterRowInput& filter) {
                row->setObjectName(QStringLiteral("filter-%1").arg(filter.id));
                row->setInput(filter);
                // The id is captured by value because filter refers to the caller's input, which
                // the callback outlives.
                row->setOnChanged([this, id = filter.id](bool value) {
                    if (m_onFilter) {
                        const auto onFilter = m_onFilter;
                        onFilter(id, value);
                    }
                });
            });
    }
    m_filters->setVisible(open);
}

} // namespace vesko
