#pragma once

#include <QPointer>
#include <QWidget>
#include <chrono>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

class QTimer;

namespace vesko {

class TextLabel;

enum class LayerPlacement {
    centered, // the content at its preferred width within the limits, centred
    fill,     // the content covers the whole window
};

struct LayerOptions {
    bool scrim = true;       // paint the scrim colour behind the content
    bool dismissible = true; // a click on the barrier or Escape emits dismissed()
    LayerPlacement placement = LayerPlacement::centered;
    int minWidth = 280;
    int maxWidth = 400;
    int margin = 40; // kept clear of the window's edges
};

// One modal layer over the window: it takes every pointer event behind its content and keeps keyboard
// focus inside itself (Tab cycles through its controls).
class OverlayLayer : public QWidget {
    Q_OBJECT

public:
    OverlayLayer(QWidget* window, QWidget* content, const LayerOptions& options);

    QWidget* content() const { return m_content; }
    const LayerOptions& options() const { return m_options; }
    bool isClosing() const { return m_closing; }

    // Hides the layer, gives focus back to where it was before the layer opened, and deletes it later.
    void close();

    // Places the content by the options; the host calls it when the window or content changes size.
    void relayout();

signals:
    // A barrier click or Escape on a dismissible layer.
    void dismissed();
    void closed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* m_content;
    LayerOptions m_options;
    QPointer<QWidget> m_focusBefore;
    bool m_closing = false;
};

// The floating message bar: 420 wide, `inverse` background, 13-point `onInverse` text, radius 8.
class MessageBar : public QWidget {
    Q_OBJECT

public:
    static constexpr int barWidth = 420;

    MessageBar(const QString& text, QWidget* window);

    QString text() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    TextLabel* m_label;
};

// The layers of one window: modal layers in the order they were pushed (the last on top) and above
// them the message bar. Created on first use as a child of the window.
class OverlayHost : public QObject {
    Q_OBJECT

public:
    // The host of the widget's window.
    static OverlayHost* of(QWidget* widget);

    // Lays the content over the window in a new top layer, which owns it.
    OverlayLayer* push(QWidget* content, const LayerOptions& options = {});
    OverlayLayer* topLayer() const;
    const std::vector<QPointer<OverlayLayer>>& layers() const { return m_layers; }

    // Replaces the message bar showing now, if any, by one with the text.
    void showMessage(const QString& text);
    MessageBar* messageBar() const { return m_bar; }
    // How long a message stays; four seconds unless a test shortens it.
    void setMessageDuration(std::chrono::milliseconds duration);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit OverlayHost(QWidget* window);

    void placeBar();
    void dropBar();
    void guardFocus(QWidget* now);

    QWidget* m_window;
    std::vector<QPointer<OverlayLayer>> m_layers;
    QPointer<MessageBar> m_bar;
    QTimer* m_barTimer;
    std::chrono::milliseconds m_duration{4000};
};

// The surface every dialog is drawn on: `surface` background, `hairline` outline, radius 12.
class DialogFrame : public QWidget {
    Q_OBJECT

public:
    explicit DialogFrame(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// Shows a confirmation dialog over the context's window and completes with true when the action
// button is pressed, false for "Cancel", Escape, a barrier click, or the window going away. Never
// spins a nested event loop. The dialog is objectName "confirmDialog" with buttons "confirmCancel"
// and "confirmAction".
QCoro::Task<bool> confirm(QWidget* context, QString title, QString message, QString actionLabel,
                          bool destructive = false);

// Shows the message in a new message bar over the context's window; no message: nothing at all.
void showMessage(QWidget* context, const std::optional<QString>& message);

// Runs an agent request for a page: waits for its result (a message on failure, none on success)
// and shows the message, but only if `page` is still alive and on screen by then. The returned task
// may be dropped; it catches everything itself. It yields whether the request succeeded.
QCoro::Task<bool> report(QWidget* page, QCoro::Task<std::optional<QString>> pending);

} // namespace vesko
