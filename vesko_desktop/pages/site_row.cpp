/*
 * Builds one list row for a blocked domain and keeps its object name, title and remove tooltip in
 * step with that domain. The constructor assembles the parts but leaves the row without a domain
 * or an action; setDomain and setOnRemove fill those in. Pointer enter and leave events meet in
 * setHovered, which switches the remove button between two opacities.
 */
#include "site_row.h"

#include "vesko_desktop/theme.h"
#include "vesko_desktop/ui/controls/buttons.h"
#include "vesko_desktop/ui/controls/icons.h"

#include <QGraphicsOpacityEffect>
#include <QPainter>

namespace vesko {

namespace {

// The no-entry sign in `danger` at 80 %.
class NoEntrySign : public QWidget {
public:
    explicit NoEntrySign(QWidget* parent = nullptr)
        : QWidget(parent) {
        setFixedSize(13, 13);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        paintIcon(painter, Icon::noEntry, QRectF(rect()), withOpacity(VeskoColors::of(this).danger, 0.8));
    }
};

} // namespace

SiteRow::SiteRow(QWidget* parent)
    : GroupRow({}, {}, parent)
    , m_remove(new VIconButton(Icon::trash, {}, 13))
    , m_removeOpacity(new QGraphicsOpacityEffect(m_remove)) {
    setAttribute(Qt::WA_Hover);
    setLeading(new NoEntrySign);
    titleLabel()->setTextStyle({.pixelSize = 13, .weight = 500});
    titleLabel()->setSingleLine(true);
    m_remove->setObjectName(QStringLiteral("removeSite"));
    // Matches m_hovered starting as false: setHovered returns early when the state is unchanged,
    // so it would not apply this first opacity.
    m_removeOpacity->setOpacity(0.6);
    m_remove->setGraphicsEffect(m_removeOpacity);
    setTrailing(m_remove);
}

void SiteRow::setDomain(const QString& domain) {
    // m_domain starts out empty, so an empty domain given to a new row returns here and leaves the
    // object name unset.
    if (domain == m_domain) {
        return;
    }
    m_domain = domain;
    setObjectName(QStringLiteral("site-%1").arg(domain));
    setTitle(domain);
    m_remove->setToolTipText(QStringLiteral("Remove %1").arg(domain));
}

void SiteRow::setOnRemove(std::function<void()> onRemove) {
    m_remove->setAction(std::move(onRemove));
}

void SiteRow::enterEvent(QEnterEvent* event) {
    setHovered(true);
    GroupRow::enterEvent(event);
}

void SiteRow::leaveEvent(QEvent* event) {
    setHovered(false);
    GroupRow::leaveEvent(event);
}

void SiteRow::setHovered(bool hovered) {
    if (hovered == m_hovered) {
        return;
    }
    m_hovered = hovered;
    m_removeOpacity->setOpacity(hovered ? 1.0 : 0.6);
}

} // namespace vesko
