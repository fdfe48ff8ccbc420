#pragma once

#include <QWidget>
#include <qcoro/qcorotask.h>

namespace vesko {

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

} // namespace vesko
