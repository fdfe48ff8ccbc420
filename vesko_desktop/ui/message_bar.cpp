/*
 * Shows short messages over a window and turns the outcome of an asynchronous request into one.
 * report() awaits the request, catches what it throws and passes a resulting message to
 * showMessage(), which hands it to the overlay host of the context. The bar paints only its
 * rounded background and leaves the text to a child label.
 */
#include "message_bar.h"

#include "vesko_desktop/theme.h"
#include "vesko_desktop/ui/controls/accessibility.h"
#include "vesko_desktop/ui/controls/text_label.h"
#include "vesko_desktop/ui/overlay_host.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>
#include <QtDebug>
#include <coroutine>
#include <exception>

namespace vesko {

MessageBar::MessageBar(const QString& text, QWidget* window)
    : QWidget(window)
    , m_label(new TextLabel(text, textStyles::body.withColor(ColorRole::onInverse), this)) {
    setObjectName(QStringLiteral("messageBar"));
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
    // Accepting the press keeps it from passing on to the widget beneath the bar.
    event->accept();
}

void showMessage(QWidget* context, const std::optional<QString>& message) {
    if (!context || !message) {
        return;
    }
    OverlayHost::of(context)->showMessage(*message);
}

QCoro::Task<bool> report(QWidget* page, QCoro::Task<std::optional<QString>> pending) {
    // The page may be destroyed while the request is awaited; the guarded pointer then reads as
    // null.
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
        // There is no text to show here, so the failure is only logged and returned.
        co_return false;
    }
    if (guard && guard->isVisible()) {
        showMessage(guard, message);
    }
    // Tells the outcome even when the page was gone or hidden and nothing was shown.
    co_return !message.has_value();
}

} // namespace vesko
