#pragma once

#include <QMainWindow>
#include <QSize>

namespace vesko {

// The one main window of the program.
class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    static constexpr QSize startSize{1040, 720};
    static constexpr QSize minimumContentSize{820, 560};

    explicit MainWindow(QWidget* parent = nullptr);

    // Centres the window on the screen it is on.
    void centre();

    // Writes "first frame" to standard output once the window's first frame has been painted, "shell
    // frame" once the first frame holding the shell has, and "content frame" once the first frame
    // holding a profile's page has; the start-up benchmarks wait for them.
    void reportFrames();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void customEvent(QEvent* event) override;

private:
    bool m_firstFrameReported = false;
    bool m_shellFrameReported = false;
    bool m_reporting = false;
};

} // namespace vesko
