#pragma once

#ifndef Q_MOC_RUN // moc cannot parse the standard <coroutine> header
#include "vesko_core/one_shot.h"
#endif

#include <QCoreApplication>
#include <QPointer>
#include <QWidget>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <utility>
#include <vector>

class QTimer;

namespace vesko {

class TextLabel;

enum class LayerPlacement {
    centered, // the content at its preferred width within the limits, centred
    top,      // the content at its preferred width within the limits, hanging from the top edge
    fill,     // the content covers the whole anchor
};

// The area a layer covers. A page-area layer leaves the rest of the window (the sidebar) usable.
enum class LayerAnchor {
    window,
    pageArea, // the host's registered page area; the whole window while none is registered
};

// Stacking within an anchor, lowest first. A layer of a higher band stays above every layer of a lower
// band, whatever is pushed later; within a band the last pushed is on top. The message bar lies above
// dialogs and below blocking layers.
enum class LayerBand {
    pageSheet,
    dialog,
    blocking,
};

struct LayerOptions {
    bool scrim = true;       // paint the scrim colour behind the content
    bool dismissible = true; // a click on the barrier or Escape emits dismissed()
    LayerPlacement placement = LayerPlacement::centered;
    LayerAnchor anchor = LayerAnchor::window;
    LayerBand band = LayerBand::dialog;
    int minWidth = 280;
    int maxWidth = 400;
    int margin = 40; // kept clear of the anchor's edges (but the top edge for a top placement)
};

// One modal layer over its anchor: it takes every pointer event over the anchor behind its content, and
// while it is its anchor's active layer keyboard focus cannot reach what it covers.
class OverlayLayer : public QWidget {
    Q_OBJECT

public:
    OverlayLayer(QWidget* anchor, QWidget* content, const LayerOptions& options);

    QWidget* content() const { return m_content; }
    const LayerOptions& options() const { return m_options; }
    bool isClosing() const { return m_closing; }

    // Hides the layer, gives focus back to where it was before the layer opened (when focus was inside
    // the layer), and deletes it later.
    void close();

    // Places the content by the options; the host calls it when the anchor or content changes size.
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

// The layers of one window. Window layers are children of the window and page-area layers children of
// the registered page area, so every window layer lies above every page-area layer; within an anchor
// layers stack by band, then by push order, and stay above the anchor's other children. Keyboard focus
// may go anywhere a layer does not cover: inside an anchor with layers, only into its active layer.
// Created on first use as a child of the window.
class OverlayHost : public QObject {
    Q_OBJECT

public:
    // The host of the widget's window.
    static OverlayHost* of(QWidget* widget);

    // The widget page-area layers cover (the shell's page column), inside the host's window. Layers
    // already pushed stay where they are; null unregisters.
    void setPageArea(QWidget* area);
    QWidget* pageArea() const { return m_pageArea; }

    // Lays the content over its anchor in a new layer, which owns it, stacked by its band.
    OverlayLayer* push(QWidget* content, const LayerOptions& options = {});
    // The anchor's layer that holds focus: of the highest band, the last pushed; null without layers.
    OverlayLayer* activeLayer(LayerAnchor anchor) const;
    // Whether keyboard focus may rest on the widget of this window now (no layer covers it).
    bool admitsFocus(const QWidget* widget) const;

    // Replaces the message bar showing now, if any, by one with the text.
    void showMessage(const QString& text);
    MessageBar* messageBar() const { return m_bar; }
    // How long a message stays; four seconds unless a test shortens it.
    void setMessageDuration(std::chrono::milliseconds duration);

signals:
    // A layer was pushed or has gone.
    void layersChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Entry {
        QPointer<OverlayLayer> layer;
        // The layer's address, compared without reading the pointer: when `destroyed` is emitted the
        // object is no longer an OverlayLayer.
        const QObject* identity;
        LayerAnchor anchor;
        LayerBand band;
        std::uint64_t order;
    };

    explicit OverlayHost(QWidget* window);

    QWidget* anchorWidget(LayerAnchor anchor) const;
    void restack();
    void relayoutAnchor(const QWidget* anchor);
    void placeBar();
    void dropBar();
    void guardFocus(QWidget* now);
    // Takes what the active layers cover out of reach of assistive technology, and gives back what
    // they no longer cover.
    void updateReach();

    QWidget* m_window;
    QPointer<QWidget> m_pageArea;
    std::vector<Entry> m_layers;
    std::uint64_t m_pushed = 0;
    QPointer<MessageBar> m_bar;
    std::vector<QPointer<QWidget>> m_covered;
    QTimer* m_barTimer;
    std::chrono::milliseconds m_duration{4000};
    Qt::FocusReason m_lastFocusReason = Qt::OtherFocusReason;
    bool m_restacking = false;
};

// The surface every dialog is drawn on: `surface` background, `hairline` outline, radius 12.
class DialogFrame : public QWidget {
    Q_OBJECT

public:
    explicit DialogFrame(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

namespace detail {

template <typename T>
struct LayerAnswerState {
    std::optional<T> value;
    OneShot settled;
    QPointer<OverlayLayer> layer;
};

template <typename T>
QCoro::Task<T> awaitLayerAnswer(std::shared_ptr<LayerAnswerState<T>> state) {
    co_await state->settled;
    co_return std::move(*state->value);
}

} // namespace detail

// The one answer a layer's content gives; copies share it. The first answer wins and closes the layer;
// the waiting coroutine resumes on a later turn of the event loop, never inside the control that
// answered.
template <typename T>
class LayerAnswer {
public:
    explicit LayerAnswer(std::shared_ptr<detail::LayerAnswerState<T>> state)
        : m_state(std::move(state)) {}

    void operator()(T value) const { settle(std::move(value), true); }

    // Answers without touching the layer (it is being destroyed).
    void settle(T value, bool closeLayer) const {
        if (m_state->value) {
            return;
        }
        m_state->value = std::move(value);
        if (closeLayer && m_state->layer) {
            m_state->layer->close();
        }
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [state = m_state] { state->settled.fire(); }, Qt::QueuedConnection);
    }

private:
    std::shared_ptr<detail::LayerAnswerState<T>> m_state;
};

// Completes with the answer of a layer just pushed: `wire(answer)` hands the `LayerAnswer<T>` to the
// layer's controls before the wait begins. A dismissal (barrier click, Escape) and the layer going away
// unanswered (its window or anchor deleted) answer `unanswered`. Never spins a nested event loop.
template <typename T, typename Wire>
QCoro::Task<T> awaitLayer(OverlayLayer* layer, T unanswered, Wire&& wire) {
    auto state = std::make_shared<detail::LayerAnswerState<T>>();
    state->layer = layer;
    const LayerAnswer<T> answer(state);
    std::forward<Wire>(wire)(answer);
    QObject::connect(layer, &OverlayLayer::dismissed, layer, [answer, unanswered] { answer(unanswered); });
    QObject::connect(layer, &QObject::destroyed, [answer, unanswered] { answer.settle(unanswered, false); });
    return detail::awaitLayerAnswer(std::move(state));
}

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
