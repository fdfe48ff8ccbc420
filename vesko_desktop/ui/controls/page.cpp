#include "page.h"

#include "accessibility.h"
#include "reading_order.h"

#include <QMouseEvent>
#include <QResizeEvent>
#include <QScrollBar>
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

// Keeps the content at most maxContentWidth wide and centred by growing its side margins.
class VPage::Column : public QWidget {
public:
    explicit Column(QWidget* parent)
        : QWidget(parent) {}

protected:
    void resizeEvent(QResizeEvent* event) override {
        if (auto* column = layout()) {
            const int side = qMax(40, (event->size().width() - maxContentWidth) / 2);
            const QMargins now = column->contentsMargins();
            if (now.left() != side) {
                column->setContentsMargins(side, now.top(), side, now.bottom());
            }
        }
        QWidget::resizeEvent(event);
    }
};

VPage::VPage(QWidget* title, QWidget* parent)
    : QScrollArea(parent)
    , m_column(new Column(this))
    , m_titleSlot(new QVBoxLayout)
    , m_content(new QVBoxLayout) {
    setFrameShape(QFrame::NoFrame);
    // No Tab stop, and a click on a control leaves a text field's focus alone (mousePressEvent).
    setFocusPolicy(Qt::NoFocus);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* layout = new QVBoxLayout(m_column);
    layout->setContentsMargins(40, 28, 40, 56);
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
