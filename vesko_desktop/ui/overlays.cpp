#include "overlays.h"

#include "buttons.h"
#include "text_label.h"
#include "vesko_desktop/theme.h"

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

OverlayLayer::OverlayLayer(QWidget* window, QWidget* content, const LayerOptions& options)
    : QWidget(window)
    , m_content(content)
    , m_options(options)
    , m_focusBefore(QApplication::focusWidget()) {
    setObjectName(QStringLiteral("overlayLayer"));
    setFocusPolicy(Qt::ClickFocus);
    content->setParent(this);
    content->installEventFilter(this);
    setGeometry(window->rect());
    relayout();
}

void OverlayLayer::close() {
    if (m_closing) {
        return;
    }
    m_closing = true;
    const QPointer<QWidget> before = m_focusBefore;
    hide();
    if (before && before->isVisible() && before->window() == window()) {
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
    const QRect room =
        area.adjusted(m_options.margin, m_options.margin, -m_options.margin, -m_options.margin);
    const int widest = qMax(0, qMin(m_options.maxWidth, room.width()));
    const int width = qBound(qMin(m_options.minWidth, widest), m_content->sizeHint().width(), widest);
    int height =
        m_content->hasHeightForWidth() ? m_content->heightForWidth(width) : m_content->sizeHint().height();
    height = qMax(0, qMin(height, room.height()));
    m_content->setGeometry(
        QRect(area.center().x() - width / 2, area.center().y() - height / 2, width, height));
}

bool OverlayLayer::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_content && event->type() == QEvent::LayoutRequest) {
        relayout();
    }
    return QWidget::eventFilter(watched, event);
}

// Tab and Backtab cycle through the layer's own controls and never leave it.
bool OverlayLayer::focusNextPrevChild(bool next) {
    std::vector<QWidget*> chain;
    for (QWidget* widget = nextInFocusChain(); widget && widget != this;
         widget = widget->nextInFocusChain()) {
        if (isAncestorOf(widget) && widget->isVisibleTo(this) && widget->isEnabled() &&
            (widget->focusPolicy() & Qt::TabFocus)) {
            chain.push_back(widget);
        }
    }
    if (chain.empty()) {
        setFocus(Qt::OtherFocusReason);
        return true;
    }
    const auto count = static_cast<long>(chain.size());
    const auto found = std::find(chain.begin(), chain.end(), QApplication::focusWidget());
    long index = 0;
    if (found == chain.end()) {
        index = next ? 0 : count - 1;
    } else {
        const long at = found - chain.begin();
        index = next ? (at + 1) % count : (at - 1 + count) % count;
    }
    chain[static_cast<size_t>(index)]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void OverlayLayer::keyPressEvent(QKeyEvent* event) {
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

MessageBar::MessageBar(const QString& text, QWidget* window)
    : QWidget(window)
    , m_label(new TextLabel(text, {.pixelSize = 13, .color = ColorRole::onInverse}, this)) {
    setObjectName(QStringLiteral("messageBar"));
    setFocusPolicy(Qt::NoFocus);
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
    window->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { guardFocus(now); });
}

OverlayHost* OverlayHost::of(QWidget* widget) {
    QWidget* window = widget->window();
    if (auto* found = window->findChild<OverlayHost*>(QString(), Qt::FindDirectChildrenOnly)) {
        return found;
    }
    return new OverlayHost(window);
}

OverlayLayer* OverlayHost::push(QWidget* content, const LayerOptions& options) {
    auto* layer = new OverlayLayer(m_window, content, options);
    m_layers.emplace_back(layer);
    connect(layer, &OverlayLayer::closed, this, [this, layer] {
        std::erase_if(m_layers,
                      [layer](const QPointer<OverlayLayer>& each) { return !each || each == layer; });
    });
    layer->show();
    layer->raise();
    if (m_bar) {
        m_bar->raise();
    }
    layer->setFocus(Qt::OtherFocusReason);
    return layer;
}

OverlayLayer* OverlayHost::topLayer() const {
    for (auto it = m_layers.rbegin(); it != m_layers.rend(); ++it) {
        if (*it && !(*it)->isClosing()) {
            return *it;
        }
    }
    return nullptr;
}

void OverlayHost::showMessage(const QString& text) {
    dropBar();
    m_bar = new MessageBar(text, m_window);
    placeBar();
    m_bar->show();
    m_bar->raise();
    m_barTimer->start(m_duration);
    QAccessibleEvent event(m_bar, QAccessible::Alert);
    QAccessible::updateAccessibility(&event);
}

void OverlayHost::setMessageDuration(std::chrono::milliseconds duration) {
    m_duration = duration;
}

bool OverlayHost::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_window && event->type() == QEvent::Resize) {
        for (const auto& layer : m_layers) {
            if (layer) {
                layer->setGeometry(m_window->rect());
                layer->relayout();
            }
        }
        placeBar();
    }
    return QObject::eventFilter(watched, event);
}

void OverlayHost::placeBar() {
    if (!m_bar) {
        return;
    }
    const QRect area = m_window->rect();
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

void OverlayHost::guardFocus(QWidget* now) {
    OverlayLayer* top = topLayer();
    if (!top || !now || now->window() != m_window || now == top || top->isAncestorOf(now)) {
        return;
    }
    top->setFocus(Qt::OtherFocusReason);
}

DialogFrame::DialogFrame(QWidget* parent)
    : QWidget(parent) {}

void DialogFrame::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const VeskoColors& colors = VeskoColors::of(this);
    painter.setPen(QPen(colors.hairline, 1));
    painter.setBrush(colors.surface);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 11.5, 11.5);
}

namespace {

// The one answer of a dialog. The awaiting coroutine is resumed on a later turn of the event loop,
// never from inside the button or the layer that answered.
struct DialogAnswer {
    std::optional<bool> value;
    std::coroutine_handle<> waiter;

    void complete(bool answer) {
        if (value) {
            return;
        }
        value = answer;
        if (const auto handle = std::exchange(waiter, {})) {
            QMetaObject::invokeMethod(
                qApp, [handle] { handle.resume(); }, Qt::QueuedConnection);
        }
    }
};

// Holds a plain pointer: GCC 12 may destroy an awaiter temporary twice (see docs/coroutines.md).
struct AnswerAwaiter {
    DialogAnswer* answer;

    bool await_ready() const noexcept { return answer->value.has_value(); }
    void await_suspend(std::coroutine_handle<> handle) noexcept { answer->waiter = handle; }
    bool await_resume() const noexcept { return *answer->value; }
};

QWidget* confirmDialog(const QString& title, const QString& message, const QString& actionLabel,
                       bool destructive, VButton*& cancel, VButton*& action) {
    auto* frame = new DialogFrame;
    frame->setObjectName(QStringLiteral("confirmDialog"));
    auto* titleLabel = new TextLabel(title, {.pixelSize = 15, .weight = 600}, frame);
    titleLabel->setObjectName(QStringLiteral("confirmTitle"));
    auto* messageLabel = new TextLabel(
        message, {.pixelSize = 13, .color = ColorRole::textSecondary, .lineHeight = 1.45}, frame);
    messageLabel->setObjectName(QStringLiteral("confirmMessage"));
    cancel = new VButton(QStringLiteral("Cancel"), ButtonKind::secondary, frame);
    cancel->setObjectName(QStringLiteral("confirmCancel"));
    action = new VButton(actionLabel, destructive ? ButtonKind::destructive : ButtonKind::primary, frame);
    action->setObjectName(QStringLiteral("confirmAction"));

    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(24, 22, 24, 18);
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
    if (!context) {
        co_return false;
    }
    auto answer = std::make_shared<DialogAnswer>();
    VButton* cancel = nullptr;
    VButton* action = nullptr;
    QWidget* dialog = confirmDialog(title, message, actionLabel, destructive, cancel, action);
    OverlayLayer* layer = OverlayHost::of(context)->push(dialog);
    const auto finish = [answer, layer = QPointer<OverlayLayer>(layer)](bool value) {
        answer->complete(value);
        if (layer) {
            layer->close();
        }
    };
    cancel->setAction([finish] { finish(false); });
    action->setAction([finish] { finish(true); });
    QObject::connect(layer, &OverlayLayer::dismissed, layer, [finish] { finish(false); });
    // The window closing takes the layer with it: that answers false.
    QObject::connect(layer, &QObject::destroyed, [answer] { answer->complete(false); });
    co_return co_await AnswerAwaiter{answer.get()};
}

void showMessage(QWidget* context, const std::optional<QString>& message) {
    if (!context || !message) {
        return;
    }
    OverlayHost::of(context)->showMessage(*message);
}

QCoro::Task<bool> report(QWidget* page, QCoro::Task<std::optional<QString>> pending) {
    const QPointer<QWidget> guard(page);
    std::optional<QString> message;
    try {
        message = co_await pending;
    } catch (const std::exception& error) {
        // The controller turns failures into messages; anything thrown still reaches the user.
        qWarning().noquote() << "Agent request failed:" << error.what();
        message = QString::fromUtf8(error.what());
    } catch (...) {
        qWarning() << "Agent request failed with an unknown error";
        co_return false;
    }
    if (guard && guard->isVisible()) {
        showMessage(guard, message);
    }
    co_return !message.has_value();
}

} // namespace vesko
