#pragma once

#include <QPointer>
#include <QWidget>

namespace vesko {

// Makes a widget's content inert while active: it takes no pointer input, no keyboard focus (Tab passes
// over it and focus inside it moves on) and is hidden from assistive technology. The veil lies over the
// content as its child, kept to its size and on top of its other children, and shows the content at
// `shownOpacity` by laying the surface colour over it: 0.55 for a read-only page, 1 where another
// layer covers the content anyway. The content's own controls keep their looks, so nothing is dimmed
// twice. The wheel still reaches the scrolling area around the content.
class InertVeil : public QWidget {
    Q_OBJECT

public:
    explicit InertVeil(QWidget* content, qreal shownOpacity = 1.0);
    ~InertVeil() override;

    void setActive(bool active);
    bool isActive() const { return m_active; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool covers(const QObject* object) const;
    // The next widget Tab would reach outside the content, going forward or back from `from`.
    QWidget* nextOutside(QWidget* from, bool forward) const;
    void moveFocusOut(QWidget* from, Qt::FocusReason reason);

    QPointer<QWidget> m_content;
    qreal m_shownOpacity;
    bool m_active = false;
};

} // namespace vesko
