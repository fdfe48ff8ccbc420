#pragma once

#include <QWidget>
#include <optional>
#include <qcoro/qcorotask.h>

namespace vesko {

class TextLabel;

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

// Shows the message in a new message bar over the context's window; no message: nothing at all.
void showMessage(QWidget* context, const std::optional<QString>& message);

// Runs an agent request for a page: waits for its result (a message on failure, none on success)
// and shows the message, but only if `page` is still alive and on screen by then. The returned task
// may be dropped; it catches everything itself. It yields whether the request succeeded.
QCoro::Task<bool> report(QWidget* page, QCoro::Task<std::optional<QString>> pending);

} // namespace vesko
