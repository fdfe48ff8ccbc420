#pragma once

#ifndef Q_MOC_RUN // moc cannot parse the standard <coroutine> header
#include "vesko_core/one_shot.h"
#endif

#include <QCoreApplication>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <utility>

namespace vesko {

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

} // namespace vesko
