#pragma once

#include "vesko_desktop/ui/message_bar.h"
#include "vesko_desktop/ui/overlay_layer.h"

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <chrono>
#include <cstdint>
#include <vector>

class QTimer;

namespace vesko {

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

} // namespace vesko
