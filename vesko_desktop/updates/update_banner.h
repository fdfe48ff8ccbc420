#pragma once

#include <QPointer>
#include <QWidget>

namespace vesko {

class CoalescedRefresh;
class DesktopUpdates;
class TextLabel;
class VButton;

// The strip at the top of the window while an update is on offer: a tile with the system-update icon,
// "Update available" with the offer's version (or the service's message), and the "Update" button.
// Without an offer it takes no space. Redrawn from the service on each of its notifications.
//
// Reached by objectName: "updateBanner", "updateBannerTitle", "updateBannerText", "updateBannerButton".
class DesktopUpdateBanner : public QWidget {
    Q_OBJECT

public:
    explicit DesktopUpdateBanner(DesktopUpdates* updates, QWidget* parent = nullptr);

    // Clear of the window's title-bar buttons on macOS.
    static int topInset();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    QPointer<DesktopUpdates> m_updates;
    CoalescedRefresh* m_refresh;
    QWidget* m_texts;
    TextLabel* m_title;
    TextLabel* m_text;
    VButton* m_button;
};

} // namespace vesko
