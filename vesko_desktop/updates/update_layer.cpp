#include "update_layer.h"

#include "vesko_desktop/ui/controls/coalesced_refresh.h"
#include "vesko_desktop/ui/controls/inert_veil.h"
#include "vesko_desktop/ui/overlay_host.h"
#include "vesko_desktop/updates/desktop_updates.h"
#include "vesko_desktop/updates/required_update_screen.h"
#include "vesko_desktop/updates/update_banner.h"

#include <QVBoxLayout>

namespace vesko {

UpdateLayer::UpdateLayer(DesktopUpdates* updates, QWidget* page, QWidget* parent)
    : QWidget(parent)
    , m_updates(updates)
    , m_refresh(new CoalescedRefresh(this, [this] { refresh(); }))
    , m_column(new QVBoxLayout(this))
    , m_bannerSlot(new QWidget(this))
    , m_banner(new DesktopUpdateBanner(updates, m_bannerSlot))
    , m_body(new QWidget(this)) {
    setObjectName(QStringLiteral("updateLayer"));
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    auto* slotLayout = new QVBoxLayout(m_bannerSlot);
    slotLayout->setContentsMargins(0, 0, 0, 0);
    slotLayout->addWidget(m_banner);
    m_column->addWidget(m_bannerSlot);
    m_column->addWidget(m_body, 1);
    auto* bodyLayout = new QVBoxLayout(m_body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    // The required-update screen covers the column anyway: the veil only takes input and focus away.
    m_veil = new InertVeil(this, 1.0);
    setPage(page);
    m_refresh->watch(updates, &DesktopUpdates::changed);
    refresh();
}

UpdateLayer::~UpdateLayer() {
    // The screen lives in the window's layers, which outlive this column.
    if (m_layer) {
        m_layer->close();
    }
}

void UpdateLayer::setPage(QWidget* page) {
    if (page == m_page) {
        return;
    }
    delete m_page;
    m_page = page;
    if (page != nullptr) {
        m_body->layout()->addWidget(page);
    }
}

RequiredUpdateScreen* UpdateLayer::requiredScreen() const {
    return m_layer ? static_cast<RequiredUpdateScreen*>(m_layer->content()) : nullptr;
}

bool UpdateLayer::isInert() const {
    return m_veil->isActive();
}

void UpdateLayer::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The screen needs the window: it may only now have one.
    m_refresh->markDirty();
}

void UpdateLayer::refresh() {
    const bool required = m_updates && m_updates->offer() && m_updates->offer()->required;
    // The banner decides itself whether it shows anything; under the required screen it never does.
    m_bannerSlot->setVisible(!required);
    if (required && !m_layer && window() != this) {
        auto* screen = new RequiredUpdateScreen(m_updates);
        screen->setBackdrop(this);
        LayerOptions options;
        options.scrim = false;
        options.dismissible = false;
        options.placement = LayerPlacement::fill;
        options.band = LayerBand::blocking;
        options.margin = 0;
        m_layer = OverlayHost::of(this)->push(screen, options);
    } else if (!required && m_layer) {
        m_layer->close();
        m_layer = nullptr;
    }
    m_veil->setActive(required);
}

} // namespace vesko
