#pragma once

#include <QImage>
#include <QPointer>
#include <QWidget>

namespace vesko {

class CoalescedRefresh;
class DesktopUpdates;
class Pressable;
class Spinner;
class IconView;
class TextLabel;
class VButton;

// The app behind, blurred with a Gaussian of this sigma in both directions.
QImage gaussianBlur(const QImage& image, qreal sigma);

// Covers the whole window while the running build is below the minimum: the app behind blurred and
// dimmed, and a card with the store icon, "Update required", the version to install, the service's
// message, the "Update" button and, where a download page exists, "Download latest version".
// Redrawn from the service on each of its notifications.
//
// Reached by objectName: "requiredUpdateScreen", "requiredUpdateTitle", "requiredUpdateVersion",
// "requiredUpdateMessage", "requiredUpdateButton", "requiredUpdateDownload".
class RequiredUpdateScreen : public QWidget {
    Q_OBJECT

public:
    static constexpr qreal blurSigma = 7;
    static constexpr int cardMaxWidth = 455;

    explicit RequiredUpdateScreen(DesktopUpdates* updates, QWidget* parent = nullptr);

    // The widget shown behind the screen; it is grabbed and blurred whenever the screen shows, resizes
    // or the theme changes.
    void setBackdrop(QWidget* behind);
    // The blurred grab, as painted under the dimming layer.
    const QImage& backdrop() const { return m_backdrop; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    void grabBackdrop();

    QPointer<DesktopUpdates> m_updates;
    QPointer<QWidget> m_behind;
    QImage m_backdrop;
    CoalescedRefresh* m_refresh;
    CoalescedRefresh* m_regrab;
    TextLabel* m_title;
    TextLabel* m_version;
    TextLabel* m_message;
    Pressable* m_button;
    IconView* m_buttonIcon;
    Spinner* m_buttonSpinner;
    TextLabel* m_buttonText;
    VButton* m_download;
};

} // namespace vesko
