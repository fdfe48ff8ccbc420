#pragma once

#include "vesko_desktop/ui/controls/group.h"

#include <functional>

class QGraphicsOpacityEffect;

namespace vesko {

class VIconButton;

// A blocked website (objectName "site-{domain}"): a no-entry sign, the domain, and a remove button
// ("removeSite") that is drawn faint until the pointer is over the row.
class SiteRow : public GroupRow {
    Q_OBJECT

public:
    explicit SiteRow(QWidget* parent = nullptr);

    void setDomain(const QString& domain);
    QString domain() const { return m_domain; }
    void setOnRemove(std::function<void()> onRemove);

    VIconButton* removeButton() const { return m_remove; }

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void setHovered(bool hovered);

    QString m_domain;
    bool m_hovered = false;
    VIconButton* m_remove;
    QGraphicsOpacityEffect* m_removeOpacity;
};

} // namespace vesko
