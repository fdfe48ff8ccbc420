#include "page.h"

#include "accessibility.h"
#include "reading_order.h"

#include <QMouseEvent>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>

namespace vesko {

namespace {

void setOptionalText(TextLabel* label, const QString& text) {
    label->setText(text);
    label->setVisible(!text.isEmpty());
}

} // namespace

TitleBlock::TitleBlock(const QString& title, const QString& subtitle, const Look& look, QWidget* parent)
    : QWidget(parent)
    , m_title(new TextLabel(title, look.title, this))
    , m_subtitle(new TextLabel(subtitle, look.subtitle, this)) {
    m_title->setObjectName(look.titleName);
    setKitAccessibleRole(m_title, QAccessible::Heading);
    m_subtitle->setObjectName(look.subtitleName);
    m_subtitle->setContentsMargins(0, look.subtitleGap, 0, 0);
    m_subtitle->setVisible(!subtitle.isEmpty());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(look.margins);
    layout->setSpacing(0);
    layout->addWidget(m_title);
    layout->addWidget(m_subtitle);
}

void TitleBlock::setTitle(const QString& title) {
    m_title->setText(title);
}

void TitleBlock::setSubtitle(const QString& subtitle) {
    setOptionalText(m_subtitle, subtitle);
}

PageTitle::PageTitle(const QString& title, const QString& subtitle, QWidget* parent)
    : TitleBlock(title, subtitle,
                 {.title = textStyles::pageTitle,
                  .subtitle = textStyles::message,
                  .titleName = QStringLiteral("pageTitle"),
                  .subtitleName = QStringLiteral("pageSubtitle"),
                  .subtitleGap = 6,
                  .margins = QMargins(0, 0, 0, 4)},
                 parent) {}

SectionLabel::SectionLabel(const QString& title, const QString& subtitle, QWidget* parent)
    : TitleBlock(title, subtitle,
                 {.title = textStyles::heading,
                  .subtitle = textStyles::caption,
                  .titleName = QStringLiteral("sectionTitle"),
                  .subtitleName = QStringLiteral("sectionSubtitle"),
                  .subtitleGap = 3,
                  .margins = QMargins(0, 24, 0, 6)},
                 parent) {}

Note::Note(const QString& text, const QMargins& padding, QWidget* parent)
    : TextLabel(text, textStyles::caption, parent) {
    setContentsMargins(padding);
}

// Keeps the content at most maxContentWidth wide and centred by growing its side margins, in the same
// pass that lays the content out: margins changed after the column was sized would show the page for a
// frame at the old ones.
class VPage::ColumnLayout final : public QVBoxLayout {
public:
    static constexpr int minimumSide = 40;

    using QVBoxLayout::QVBoxLayout;

    void setGeometry(const QRect& rect) override {
        const int extra = extraSide(rect.width());
        QVBoxLayout::setGeometry(rect.adjusted(extra, 0, -extra, 0));
    }
    int heightForWidth(int width) const override {
        return QVBoxLayout::heightForWidth(width - 2 * extraSide(width));
    }
    int minimumHeightForWidth(int width) const override {
        return QVBoxLayout::minimumHeightForWidth(width - 2 * extraSide(width));
    }

private:
    // Beyond the margins of minimumSide, on each side.
    static int extraSide(int width) { return qMax(0, (width - maxContentWidth) / 2 - minimumSide); }
};

// The page's scroll bar lies over the column's right margin instead of beside it, so whether the page
// scrolls never changes the width it is laid out at. It follows the area's own scroll bar, which keeps
// scrolling by wheel and keys.
class VPage::OverlaidScrollBar final : public QScrollBar {
public:
    explicit OverlaidScrollBar(QScrollArea* area)
        : QScrollBar(Qt::Vertical, area)
        , m_model(area->verticalScrollBar()) {
        connect(m_model, &QScrollBar::rangeChanged, this, &OverlaidScrollBar::follow);
        connect(m_model, &QScrollBar::valueChanged, this, &QScrollBar::setValue);
        connect(this, &QScrollBar::valueChanged, m_model, &QScrollBar::setValue);
        hide();
    }

    // Along the right edge of `area`, with the steps the area's bar has for its new size.
    void place(const QRect& area) {
        const int extent = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
        setGeometry(area.right() + 1 - extent, area.top(), extent, area.height());
        raise();
        follow();
    }

private:
    void follow() {
        setRange(m_model->minimum(), m_model->maximum());
        setPageStep(m_model->pageStep());
        setSingleStep(m_model->singleStep());
        setValue(m_model->value());
        setVisible(m_model->maximum() > m_model->minimum());
    }

    QScrollBar* m_model;
};

VPage::VPage(QWidget* title, QWidget* parent)
    : QScrollArea(parent)
    , m_column(new QWidget(this))
    , m_titleSlot(new QVBoxLayout)
    , m_content(new QVBoxLayout)
    , m_scrollBar(new OverlaidScrollBar(this)) {
    setFrameShape(QFrame::NoFrame);
    // No Tab stop, and a click on a control leaves a text field's focus alone (mousePressEvent).
    setFocusPolicy(Qt::NoFocus);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* layout = new ColumnLayout(m_column);
    layout->setContentsMargins(ColumnLayout::minimumSide, 28, ColumnLayout::minimumSide, 56);
    layout->setSpacing(0);
    m_titleSlot->setContentsMargins(0, 0, 0, 0);
    m_content->setContentsMargins(0, 0, 0, 0);
    m_content->setSpacing(0);
    layout->addLayout(m_titleSlot);
    layout->addLayout(m_content);
    layout->addStretch(1);
    setWidget(m_column);
    m_column->setObjectName(QStringLiteral("pageColumn"));
    setTitle(title);
}

void VPage::setTitle(QWidget* title) {
    if (title == m_title) {
        return;
    }
    if (m_title) {
        m_titleSlot->removeWidget(m_title);
        m_title->hide();
        m_title->deleteLater();
    }
    m_title = title;
    if (title) {
        m_titleSlot->addWidget(title);
    }
}

void VPage::addContent(QWidget* content) {
    m_content->addWidget(content);
}

bool VPage::event(QEvent* event) {
    // A page builds its controls before it has its place, so their Tab order is the order they were made
    // in, and a Tab chain built away from its window keeps that order when it moves in. Shown in a new
    // place (by then the layout holds it there), the page puts it into reading order after the stop
    // before that place.
    if (event->type() == QEvent::Show && parentWidget() && parentWidget() != m_orderedIn) {
        m_orderedIn = parentWidget();
        followReadingOrder(this);
    }
    return QScrollArea::event(event);
}

void VPage::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    m_scrollBar->place(rect());
}

bool VPage::focusNextPrevChild(bool next) {
    // The page itself holds the focus after a click on its empty space or Enter in a field, or when
    // opened by a command; Tab goes on from its top. Its own place in the Tab chain says nothing: only
    // its controls are put in reading order.
    if (next && hasFocus()) {
        for (QWidget* stop : tabStopsIn(m_column)) {
            if (stop->isVisibleTo(this) && stop->isEnabled()) {
                stop->setFocus(Qt::TabFocusReason);
                ensureWidgetVisible(stop);
                return true;
            }
        }
    }
    return QScrollArea::focusNextPrevChild(next);
}

// A press that no control took landed on the page's empty space (or its plain text): the page takes the
// focus, which ends the editing of a text field and lets the keys scroll the page.
void VPage::mousePressEvent(QMouseEvent* event) {
    setFocus(Qt::MouseFocusReason);
    QScrollArea::mousePressEvent(event);
}

} // namespace vesko
