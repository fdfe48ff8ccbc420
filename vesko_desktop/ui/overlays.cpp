/*
 * Shows modal layers, confirmation dialogs and a timed message bar over a window, and lets
 * coroutines wait for the user's answer. confirm() builds a dialog, has the window's OverlayHost
 * push it in an OverlayLayer and resumes with true or false once a button, a dismissal or the
 * layer's destruction settles the answer. report() awaits a request and passes its message, if
 * there is one, to showMessage(), which puts it in the host's bar. The host's list of layers is
 * the shared state: stacking, focus and accessibility are derived from it again whenever a layer
 * comes or goes.
 */
#include "overlays.h"

#include "vesko_desktop/theme.h"
#include "vesko_desktop/ui/controls/accessibility.h"
#include "vesko_desktop/ui/controls/buttons.h"
#include "vesko_desktop/ui/controls/text_label.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>
#include <QtDebug>
#include <algorithm>
#include <coroutine>
#include <exception>
#include <memory>
#include <utility>

namespace vesko {

OverlayLayer::OverlayLayer(QWidget* anchor, QWidget* content, const LayerOptions& options)
    : QWidget(anchor)
    , m_content(content)
    , m_options(options)
    , m_focusBefore(QApplication::focusWidget()) {
    setObjectName(QStringLiteral("overlayLayer"));
    setFocusPolicy(Qt::ClickFocus);
    content->setParent(this);
    content->installEventFilter(this);
    setGeometry(anchor->rect());
    relayout();
}

void OverlayLayer::close() {
    if (m_closing) {
        return;
    }
    // Set before any focus moves: activeLayer() then skips this layer, so guardFocus() does not
    // send the returning focus back into a layer that is going away. It also makes a second
    // close() do nothing, so closed() is emitted once.
    m_closing = true;
    const QPointer<QWidget> before = m_focusBefore;
    QWidget* focused = QApplication::focusWidget();
    const bool focusInside = !focused || focused == this || isAncestorOf(focused);
    hide();
    // Focus the user moved elsewhere meanwhile (beside a page-area layer) stays where it is.
    if (focusInside && before && before->isVisible() && before->window() == window()) {
        before->setFocus(Qt::OtherFocusReason);
    }
    emit closed();
    deleteLater();
}

void OverlayLayer::relayout() {
    const QRect area = rect();
    if (m_options.placement == LayerPlacement::fill) {
        m_content->setGeometry(area);
        return;
    }
    const int top = m_options.placement == LayerPlacement::top ? 0 : m_options.margin;
    // A top placement gives up only the upper margin. With a margin of 40, an anchor 1000 by 700
    // leaves room of 920 by 660 for top and 920 by 620 for centered. Content that prefers more
    // height is cut to the room, and an anchor smaller than its margins gives a size of 0 rather
    // than a negative one.
    const QRect room = area.adjusted(m_options.margin, top, -m_options.margin, -m_options.margin);
    const int widest = qMax(0, qMin(m_options.maxWidth, room.width()));
    const int width = qBound(qMin(m_options.minWidth, widest), m_content->sizeHint().width(), widest);
    int height =
        m_content->hasHeightForWidth() ? m_content->heightForWidth(width) : m_content->sizeHint().height();
    height = qMax(0, qMin(height, room.height()));
    const int y = m_options.placement == LayerPlacement::top ? area.top() : area.center().y() - height / 2;
    m_content->setGeometry(QRect(area.center().x() - width / 2, y, width, height));
}

bool OverlayLayer::eventFilter(QObject* watched, QEvent* event) {
    // Qt posts LayoutRequest to a widget when its layout's size needs change, for example after a
    // label gets longer text. The content is then measured again; the event is passed on, so the
    // content still handles it itself.
    if (watched == m_content && event->type() == QEvent::LayoutRequest) {
        relayout();
    }
    return QWidget::eventFilter(watched, event);
}

// Tab and Backtab move to the next control that the layers leave reachable: inside a window layer they
// cycle through its controls; from a page-area layer they go on to the uncovered rest of the window.
bool OverlayLayer::focusNextPrevChild(bool next) {
    const OverlayHost* host = OverlayHost::of(this);
    QWidget* start = QApplication::focusWidget();
    // When the focus is nowhere or in another window, the layer itself is the starting point, so
    // the search begins at its own place in the focus ring.
    if (!start || start->window() != window()) {
        start = this;
    }
    QWidget* candidate = start;
    do {
        candidate = next ? candidate->nextInFocusChain() : candidate->previousInFocusChain();
        if (candidate != this && candidate->isVisible() && candidate->isEnabled() &&
            (candidate->focusPolicy() & Qt::TabFocus) && host->admitsFocus(candidate)) {
            candidate->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    } while (candidate != start);
    setFocus(Qt::OtherFocusReason);
    return true;
}

void OverlayLayer::keyPressEvent(QKeyEvent* event) {
    // Escape is accepted even when the layer cannot be dismissed, so it never travels on to the
    // anchor and triggers something behind a layer that has to stay.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        if (m_options.dismissible) {
            emit dismissed();
        }
        return;
    }
    // Keys the layer's controls leave unhandled stop here rather than reach the window behind.
    event->accept();
}

void OverlayLayer::mousePressEvent(QMouseEvent* event) {
    event->accept();
    if (m_options.dismissible && !m_content->geometry().contains(event->position().toPoint())) {
        emit dismissed();
    }
}

// Qt offers an unaccepted mouse event to the parent widget, which here is the covered anchor.
// Accepting it, here and in the handlers below, ends that journey at the layer.
void OverlayLayer::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
}

void OverlayLayer::mouseDoubleClickEvent(QMouseEvent* event) {
    event->accept();
}

void OverlayLayer::mouseMoveEvent(QMouseEvent* event) {
    event->accept();
}

void OverlayLayer::wheelEvent(QWheelEvent* event) {
    event->accept();
}

void OverlayLayer::paintEvent(QPaintEvent*) {
    if (!m_options.scrim) {
        return;
    }
    QPainter painter(this);
    painter.fillRect(rect(), VeskoColors::of(this).scrim);
}

// Sets up the bar's look and accessibility only; position, lifetime and the spoken alert are the
// host's work in showMessage(). The text doubles as the accessible name, and the layout is what
// lets placeBar() ask for a height that fits the wrapped width.
MessageBar::MessageBar(const QString& text, QWidget* window)
    : QWidget(window)
    , m_label(new TextLabel(text, textStyles::body.withColor(ColorRole::onInverse), this)) {
    setObjectName(QStringLiteral("messageBar"));
    // A message may appear while the user is typing, so neither a click on the bar nor Tab may
    // take the focus away.
    setFocusPolicy(Qt::NoFocus);
    setKitAccessibleRole(this, QAccessible::AlertMessage);
    setAccessibleName(text);
    m_label->setObjectName(QStringLiteral("messageText"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->addWidget(m_label);
}

QString MessageBar::text() const {
    return m_label->text();
}

void MessageBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(VeskoColors::of(this).inverse);
    painter.drawRoundedRect(QRectF(rect()), 8, 8);
}

void MessageBar::mousePressEvent(QMouseEvent* event) {
    event->accept();
}

OverlayHost::OverlayHost(QWidget* window)
    : QObject(window)
    , m_window(window)
    , m_barTimer(new QTimer(this)) {
    setObjectName(QStringLiteral("overlayHost"));
    m_barTimer->setSingleShot(true);
    connect(m_barTimer, &QTimer::timeout, this, &OverlayHost::dropBar);
    // Sees the anchors' resizes and new children, and the reason of every focus change.
    qApp->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { guardFocus(now); });
}

OverlayHost* OverlayHost::of(QWidget* widget) {
    QWidget* window = widget->window();
    if (auto* found = window->findChild<OverlayHost*>(QString(), Qt::FindDirectChildrenOnly)) {
        return found;
    }
    return new OverlayHost(window);
}

void OverlayHost::setPageArea(QWidget* area) {
    // Held as a QPointer, so if the area is deleted anchorWidget() falls back to the window by
    // itself. Existing layers are not moved to the new area.
    m_pageArea = area;
}

QWidget* OverlayHost::anchorWidget(LayerAnchor anchor) const {
    if (anchor == LayerAnchor::pageArea && m_pageArea) {
        return m_pageArea;
    }
    return m_window;
}

OverlayLayer* OverlayHost::push(QWidget* content, const LayerOptions& options) {
    QWidget* anchor = anchorWidget(options.anchor);
    const LayerAnchor placedOn = anchor == m_window ? LayerAnchor::window : LayerAnchor::pageArea;
    auto* layer = new OverlayLayer(anchor, content, options);
    m_layers.push_back(Entry{layer, layer, placedOn, options.band, ++m_pushed});
    connect(layer, &OverlayLayer::closed, this, [this, layer] {
        std::erase_if(m_layers,
                      [layer](const Entry& each) { return each.layer.isNull() || each.identity == layer; });
        updateReach();
        emit layersChanged();
    });
    // Covers layers that die without close(). The address is only compared, never used to reach
    // the object, and the entry is removed at once so that no later pass meets it.
    connect(layer, &QObject::destroyed, this, [this](QObject* gone) {
        const auto gonePlace = std::find_if(m_layers.begin(), m_layers.end(),
                                            [gone](const Entry& each) { return each.identity == gone; });
        if (gonePlace == m_layers.end()) {
            return;
        }
        m_layers.erase(gonePlace);
        // A layer deleted without closing goes with its anchor or window, whose other widgets (and the
        // screen that listens) are being taken down too: what it covered is looked at once that is over.
        QMetaObject::invokeMethod(
            this,
            [this] {
                updateReach();
                emit layersChanged();
            },
            Qt::QueuedConnection);
    });
    layer->show();
    // The order matters: restack() and updateReach() need the new entry in the list, and the focus
    // check below comes last so that it judges against the finished set of layers.
    restack();
    updateReach();
    emit layersChanged();
    QWidget* focused = QApplication::focusWidget();
    if (!focused || focused->window() != m_window || !admitsFocus(focused)) {
        activeLayer(placedOn)->setFocus(Qt::OtherFocusReason);
    }
    return layer;
}

OverlayLayer* OverlayHost::activeLayer(LayerAnchor anchor) const {
    const Entry* active = nullptr;
    for (const Entry& entry : m_layers) {
        if (entry.layer && !entry.layer->isClosing() && entry.anchor == anchor &&
            (!active || entry.band >= active->band)) {
            active = &entry;
        }
    }
    return active ? active->layer.data() : nullptr;
}

bool OverlayHost::admitsFocus(const QWidget* widget) const {
    const auto inside = [widget](const QWidget* area) {
        return area && (area == widget || area->isAncestorOf(widget));
    };
    // A window layer decides alone, since it lies over the page area as well. Without one, a
    // widget outside the page area is admitted whatever layers the page area holds, and a widget
    // inside it must belong to the area's active layer.
    if (const OverlayLayer* top = activeLayer(LayerAnchor::window)) {
        return inside(top);
    }
    if (inside(m_pageArea)) {
        const OverlayLayer* top = activeLayer(LayerAnchor::pageArea);
        return !top || inside(top);
    }
    return true;
}

// Orders each anchor's layers by band and push order above the anchor's other children, and the message
// bar above the window's dialogs but under its blocking layers.
void OverlayHost::restack() {
    if (m_restacking) {
        return;
    }
    m_restacking = true;
    // Sorting a copy leaves m_layers in push order, on which activeLayer() depends for choosing
    // between equal bands.
    std::vector<Entry> order;
    for (const Entry& entry : m_layers) {
        if (entry.layer) {
            order.push_back(entry);
        }
    }
    std::stable_sort(order.begin(), order.end(), [](const Entry& a, const Entry& b) {
        return std::pair(a.band, a.order) < std::pair(b.band, b.order);
    });
    bool barPlaced = false;
    for (const Entry& entry : order) {
        // Only a blocking layer on the window counts here. One on the page area is not a sibling
        // of the bar, so raising it cannot hide the bar, and the bar is then raised after the
        // loop.
        if (!barPlaced && m_bar && entry.anchor == LayerAnchor::window && entry.band == LayerBand::blocking) {
            m_bar->raise();
            barPlaced = true;
        }
        entry.layer->raise();
    }
    if (!barPlaced && m_bar) {
        m_bar->raise();
    }
    m_restacking = false;
}

void OverlayHost::relayoutAnchor(const QWidget* anchor) {
    for (const Entry& entry : m_layers) {
        if (entry.layer && entry.layer->parentWidget() == anchor) {
            entry.layer->setGeometry(anchor->rect());
            entry.layer->relayout();
        }
    }
}

void OverlayHost::showMessage(const QString& text) {
    // The old bar goes first, together with its timer; a timeout left over from it would otherwise
    // take the new bar away too early. Each message thus gets the full duration.
    dropBar();
    m_bar = new MessageBar(text, m_window);
    placeBar();
    m_bar->show();
    restack();
    m_barTimer->start(m_duration);
    announceAlert(m_bar);
}

void OverlayHost::setMessageDuration(std::chrono::milliseconds duration) {
    m_duration = duration;
}

bool OverlayHost::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::FocusIn:
        // Kept for guardFocus(), because focusChanged carries no reason. Qt delivers FocusIn
        // before it emits that signal, so the value belongs to the same focus change.
        m_lastFocusReason = static_cast<QFocusEvent*>(event)->reason();
        break;
    case QEvent::Resize:
        if (watched == m_window || (m_pageArea && watched == m_pageArea)) {
            // A widget already has its new size when its resize event is delivered, so the layers
            // can copy the anchor's rectangle at once. The bar depends on the window alone and is
            // not placed again for the page area.
            relayoutAnchor(static_cast<QWidget*>(watched));
            if (watched == m_window) {
                placeBar();
            }
        }
        break;
    case QEvent::ChildAdded:
        // A child added later (a new page) would otherwise cover the layers.
        if ((watched == m_window || (m_pageArea && watched == m_pageArea)) && !m_layers.empty() &&
            static_cast<QChildEvent*>(event)->child()->isWidgetType()) {
            restack();
            updateReach();
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void OverlayHost::placeBar() {
    if (!m_bar) {
        return;
    }
    const QRect area = m_window->rect();
    // Keeps about 15 pixels free on either side: a window 300 wide allows at most 270. Below 30
    // the width stops at 0 instead of turning negative.
    const int width = qMin(MessageBar::barWidth, qMax(0, area.width() - 30));
    const int height = m_bar->heightForWidth(width);
    m_bar->setGeometry(area.center().x() - width / 2, area.bottom() + 1 - 10 - height, width, height);
}

void OverlayHost::dropBar() {
    m_barTimer->stop();
    if (!m_bar) {
        return;
    }
    MessageBar* bar = m_bar;
    m_bar = nullptr;
    bar->hide();
    bar->setParent(nullptr);
    bar->deleteLater();
}

// Focus that lands on something a layer covers goes into the layer that covers it: to its first or last
// control when it arrived by Tab or Backtab, else to the layer itself.
void OverlayHost::guardFocus(QWidget* now) {
    if (!now || now->window() != m_window || admitsFocus(now)) {
        return;
    }
    OverlayLayer* target = activeLayer(LayerAnchor::window);
    if (!target) {
        target = activeLayer(LayerAnchor::pageArea);
    }
    if (!target) {
        return;
    }
    if (m_lastFocusReason == Qt::TabFocusReason || m_lastFocusReason == Qt::BacktabFocusReason) {
        const bool forward = m_lastFocusReason == Qt::TabFocusReason;
        // The layer takes the focus before the search, so a layer without any Tab control still
        // ends up holding it. The walk then follows the window's focus ring until it finds such a
        // control or comes back to the layer.
        target->setFocus(Qt::OtherFocusReason);
        QWidget* first = forward ? target->nextInFocusChain() : target->previousInFocusChain();
        for (QWidget* each = first; each && each != target;
             each = forward ? each->nextInFocusChain() : each->previousInFocusChain()) {
            if (target->isAncestorOf(each) && each->isVisible() && each->isEnabled() &&
                (each->focusPolicy() & Qt::TabFocus)) {
                each->setFocus(m_lastFocusReason);
                return;
            }
        }
        return;
    }
    target->setFocus(Qt::OtherFocusReason);
}

void OverlayHost::updateReach() {
    std::vector<QWidget*> covered;
    // Both anchors are gathered even when a window layer already covers the page area. When that
    // layer closes, the widgets beneath a remaining page-area layer are still in the list and keep
    // their state without being switched back and forth.
    for (const LayerAnchor anchor : {LayerAnchor::window, LayerAnchor::pageArea}) {
        const OverlayLayer* top = activeLayer(anchor);
        if (!top) {
            continue;
        }
        for (QObject* child : top->parentWidget()->children()) {
            auto* widget = qobject_cast<QWidget*>(child);
            // The message bar is read out over every layer.
            if (widget && widget != top && widget != m_bar && !widget->isWindow()) {
                covered.push_back(widget);
            }
        }
    }
    const auto contains = [](const auto& list, const QWidget* widget) {
        return std::any_of(list.begin(), list.end(), [widget](const auto& each) { return each == widget; });
    };
    // Widgets are given back before others are taken, and a widget in both lists is left alone. A
    // layer that becomes active again when the one above it closes is no longer among the covered
    // and is given back here.
    for (const QPointer<QWidget>& was : m_covered) {
        if (was && !contains(covered, was)) {
            setAccessibleInertSubtree(was, false);
        }
    }
    for (QWidget* widget : covered) {
        if (!contains(m_covered, widget)) {
            setAccessibleInertSubtree(widget, true);
        }
    }
    m_covered.assign(covered.begin(), covered.end());
}

DialogFrame::DialogFrame(QWidget* parent)
    : QWidget(parent) {
    setKitAccessibleRole(this, QAccessible::Dialog);
}

void DialogFrame::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const VeskoColors& colors = VeskoColors::of(this);
    painter.setPen(QPen(colors.hairline, 1));
    painter.setBrush(colors.surface);
    // A one-pixel pen is centred on its path, so the rectangle is moved in by half a pixel to put
    // the line exactly on the outermost pixels. The radius follows: 11.5 on the path plus half the
    // pen gives an outer corner of 12.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 11.5, 11.5);
}

namespace {

// A confirmation's surface. Return that reaches it (focus on the dialog rather than on a button, after
// a click on its text) presses the confirming action, its default.
class ConfirmFrame : public DialogFrame {
public:
    // Set by confirmDialog() before the frame is shown; the key handler uses it without a null
    // check.
    VButton* action = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == 0) {
            event->accept();
            // Repeats from a held key are swallowed but do nothing, so holding down the Return
            // that opened the dialog does not confirm it as well.
            if (!event->isAutoRepeat()) {
                action->activate();
            }
            return;
        }
        DialogFrame::keyPressEvent(event);
    }
};

// Builds the dialog without wiring it: the two buttons come back through the reference parameters,
// and confirm() gives them their actions. The frame has no parent yet, so the caller has to hand
// it to an owner, which push() does by placing it in a layer.
QWidget* confirmDialog(const QString& title, const QString& message, const QString& actionLabel,
                       bool destructive, VButton*& cancel, VButton*& action) {
    auto* frame = new ConfirmFrame;
    frame->setObjectName(QStringLiteral("confirmDialog"));
    frame->setFocusPolicy(Qt::ClickFocus);
    auto* titleLabel = new TextLabel(title, textStyles::heading, frame);
    titleLabel->setObjectName(QStringLiteral("confirmTitle"));
    auto* messageLabel = new TextLabel(message, textStyles::message, frame);
    messageLabel->setObjectName(QStringLiteral("confirmMessage"));
    cancel = new VButton(QStringLiteral("Cancel"), ButtonKind::secondary, frame);
    cancel->setObjectName(QStringLiteral("confirmCancel"));
    action = new VButton(actionLabel, destructive ? ButtonKind::destructive : ButtonKind::primary, frame);
    action->setObjectName(QStringLiteral("confirmAction"));
    frame->action = action;

    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(24, 22, 24, 18);
    // The layout's own spacing is off so that the gaps can differ: 8 between title and message, 22
    // above the buttons. The stretch in the button row pushes both buttons to the right.
    layout->setSpacing(0);
    layout->addWidget(titleLabel);
    layout->addSpacing(8);
    layout->addWidget(messageLabel);
    layout->addSpacing(22);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    buttons->addWidget(action);
    layout->addLayout(buttons);
    frame->setAccessibleName(title);
    return frame;
}

} // namespace

QCoro::Task<bool> confirm(QWidget* context, QString title, QString message, QString actionLabel,
                          bool destructive) {
    // Without a context there is no window to ask in, and the question counts as declined.
    if (!context) {
        co_return false;
    }
    VButton* cancel = nullptr;
    VButton* action = nullptr;
    QWidget* dialog = confirmDialog(title, message, actionLabel, destructive, cancel, action);
    // The default options apply: a dismissible dialog over the whole window, between 280 and 400
    // wide where there is room.
    OverlayLayer* layer = OverlayHost::of(context)->push(dialog);
    // The lambda may capture by reference because awaitLayer() runs it before the wait begins. The
    // button actions outlive it and therefore hold copies of the answer, which share one state.
    // Only the action button gives true; Cancel, Escape, a click on the scrim and the loss of the
    // window all give false.
    co_return co_await awaitLayer(layer, false, [&](const LayerAnswer<bool>& answer) {
        cancel->setAction([answer] { answer(false); });
        action->setAction([answer] { answer(true); });
        // Return confirms at once; Tab moves to "Cancel", which Space and Return then press.
        action->setFocus(Qt::OtherFocusReason);
    });
}

// Accepts an absent message so that callers can pass on an optional result as it is; nothing is
// shown then, and a bar already on screen stays.
void showMessage(QWidget* context, const std::optional<QString>& message) {
    if (!context || !message) {
        return;
    }
    OverlayHost::of(context)->showMessage(*message);
}

QCoro::Task<bool> report(QWidget* page, QCoro::Task<std::optional<QString>> pending) {
    // The page may be deleted while the request is pending, so it is watched through a QPointer
    // and looked at again only after the wait.
    const QPointer<QWidget> guard(page);
    std::optional<QString> message;
    try {
        message = co_await pending;
    } catch (const std::exception& error) {
        // The controller turns failures into messages; anything thrown still reaches the user.
        qWarning().noquote() << "Agent request failed:" << error.what();
        message = QString::fromUtf8(error.what());
    } catch (...) {
        // An exception of unknown type carries no text to show, so the user sees no message and
        // the caller learns of the failure from false alone.
        qWarning() << "Agent request failed with an unknown error";
        co_return false;
    }
    // A page that was closed or hidden in the meantime gets no message, but the result below still
    // tells whether the request failed.
    if (guard && guard->isVisible()) {
        showMessage(guard, message);
    }
    // No message means success: a request that yields nothing returns true, and one that yields or
    // throws a text returns false.
    co_return !message.has_value();
}

} // namespace vesko
