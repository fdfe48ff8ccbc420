#pragma once

#include <QPixmap>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QWidget>
#include <vector>

class QVariantAnimation;

namespace vesko {

class AssetBundle;

// One floating balloon of the sign-in page's background.
struct BalloonSpec {
    QString network;
    QString logoAsset;
    qreal xFraction;
    qreal diameter;
    qreal speed;
    qreal swayPhase;
    qreal swayAmplitude;
    qreal phaseOffset;
};

// The rising balloons behind the sign-in page, every one drawn by this one painter. The 22-second cycle
// runs only while the widget is on screen and its window is neither hidden nor minimised. It never
// takes pointer input.
class FloatingBalloonsBackground : public QWidget {
    Q_OBJECT

public:
    static constexpr int cycleMs = 22000;

    FloatingBalloonsBackground(const AssetBundle& assets, QWidget* parent = nullptr);
    ~FloatingBalloonsBackground() override;

    static const std::vector<BalloonSpec>& balloons();

    // Where a balloon is drawn at cycle position `t` (0 to 1) in an area of `size`, and its opacity.
    struct Placement {
        QRectF rect;
        qreal opacity;
    };
    static Placement place(const BalloonSpec& balloon, qreal t, QSizeF size, bool dark);

    bool isAnimating() const;
    // Shows the cycle at `t` (for pictures); the running animation moves on from there.
    void setCyclePosition(qreal t);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void updateRunning();
    const QPixmap& logo(const BalloonSpec& balloon, int pixels);

    std::vector<QPixmap> m_logos;
    std::vector<QPixmap> m_scaled;
    QVariantAnimation* m_animation;
    QPointer<QWidget> m_watchedWindow;
    qreal m_t = 0;
};

} // namespace vesko
