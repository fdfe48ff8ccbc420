/*
 * Builds the vertical frame of a page and the text pieces that go into it. The scroll area holds
 * one column widget, whose layout stacks a slot for the title, then the content in the order it
 * was added, then a stretch that takes the spare height. The column works out its side margins
 * when it is resized, so the pieces placed in it need no width logic of their own.
 */
#include "page.h"

#include <QResizeEvent>
#include <QScrollBar>
#include <QVBoxLayout>

namespace vesko {

namespace {

// Hiding an empty label also takes its top margin out of the layout, so a heading without a
// subtitle gets no extra gap.
void setOptionalText(TextLabel* label, const QString& text) {
    label->setText(text);
    label->setVisible(!text.isEmpty());
}

} // namespace

PageTitle::PageTitle(const QString& title, const QString& subtitle, QWidget* parent)
    : QWidget(parent)
    , m_title(new TextLabel(title, {.pixelSize = 22, .weight = 700, .letterSpacing = -0.3}, this))
    , m_subtitle(new TextLabel(
          subtitle, {.pixelSize = 13, .color = ColorRole::textSecondary, .lineHeight = 1.45}, this)) {
    m_title->setObjectName(QStringLiteral("pageTitle"));
    m_subtitle->setObjectName(QStringLiteral("pageSubtitle"));
    // The 6-pixel gap belongs to the subtitle label, not to the layout's spacing, so it disappears
    // when the label is hidden.
    m_subtitle->setContentsMargins(0, 6, 0, 0);
    m_subtitle->setVisible(!subtitle.isEmpty());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 4);
    layout->setSpacing(0);
    layout->addWidget(m_title);
    layout->addWidget(m_subtitle);
}

void PageTitle::setTitle(const QString& title) {
    m_title->setText(title);
}

void PageTitle::setSubtitle(const QString& subtitle) {
    setOptionalText(m_subtitle, subtitle);
}

SectionLabel::SectionLabel(const QString& title, const QString& subtitle, QWidget* parent)
    : QWidget(parent)
    , m_title(new TextLabel(title, {.pixelSize = 15, .weight = 600}, this))
    , m_subtitle(new TextLabel(
          subtitle, {.pixelSize = 12, .color = ColorRole::textSecondary, .lineHeight = 1.45}, this)) {
    m_title->setObjectName(QStringLiteral("sectionTitle"));
    m_subtitle->setObjectName(QStringLiteral("sectionSubtitle"));
    m_subtitle->setContentsMargins(0, 3, 0, 0);
    m_subtitle->setVisible(!subtitle.isEmpty());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 24, 0, 6);
    layout->setSpacing(0);
    layout->addWidget(m_title);
    layout->addWidget(m_subtitle);
}

void SectionLabel::setTitle(const QString& title) {
    m_title->setText(title);
}

void SectionLabel::setSubtitle(const QString& subtitle) {
    setOptionalText(m_subtitle, subtitle);
}

Note::Note(const QString& text, const QMargins& padding, QWidget* parent)
    : TextLabel(text, {.pixelSize = 12, .color = ColorRole::textSecondary, .lineHeight = 1.45}, parent) {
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
            // Each side takes half the surplus, but at least 40: a column 300 wider than
            // maxContentWidth gets 150 per side, while one 60 wider gets 40 rather than 30 and
            // narrows its content instead.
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

// The page disposes of the title it replaces, so the caller must not use the old one afterwards.
// Null leaves the slot empty.
void VPage::setTitle(QWidget* title) {
    // Without this return, setting the current title again would schedule its deletion and then
    // put it back in the slot.
    if (title == m_title) {
        return;
    }
    if (m_title) {
        m_titleSlot->removeWidget(m_title);
        // Deletion waits for the event loop; once out of the layout, the old title would stay
        // visible in its old place until then.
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

} // namespace vesko
