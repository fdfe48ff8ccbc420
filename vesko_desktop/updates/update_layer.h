#pragma once

#include <QPointer>
#include <QWidget>

class QVBoxLayout;

namespace vesko {

class CoalescedRefresh;
class DesktopUpdateBanner;
class DesktopUpdates;
class InertVeil;
class OverlayLayer;
class RequiredUpdateScreen;

// Where the root shows its page while the build has an update service: a column filling the window
// with the update banner above the page. While the offer is required the banner goes, the column is
// inert (no pointer, no focus, hidden from assistive technology) and the required-update screen lies
// over the whole window in the blocking band, above every dialog. Recomputed on every notification.
//
// Reached by objectName: "updateLayer" (the column), and the banner's and screen's own names.
class UpdateLayer : public QWidget {
    Q_OBJECT

public:
    // `updates` must not be null; `page` may be, and is owned from here on.
    UpdateLayer(DesktopUpdates* updates, QWidget* page, QWidget* parent = nullptr);
    ~UpdateLayer() override;

    // Shows `page` below the banner instead of the page before, which is deleted.
    void setPage(QWidget* page);
    QWidget* page() const { return m_page; }

    DesktopUpdateBanner* banner() const { return m_banner; }
    // The screen while the offer is required; null otherwise.
    RequiredUpdateScreen* requiredScreen() const;
    bool isInert() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();

    QPointer<DesktopUpdates> m_updates;
    CoalescedRefresh* m_refresh;
    QVBoxLayout* m_column;
    QWidget* m_bannerSlot;
    DesktopUpdateBanner* m_banner;
    QWidget* m_body;
    InertVeil* m_veil;
    QPointer<QWidget> m_page;
    QPointer<OverlayLayer> m_layer;
};

} // namespace vesko
