#pragma once

#include "vesko_core/profiles.h"
#include "vesko_desktop/ui/controls/pressable.h"
#include "vesko_desktop/ui/schedule_grid.h"

#include <QFont>
#include <QHash>
#include <QPixmap>
#include <QWidget>
#include <functional>
#include <optional>
#include <unordered_map>
#include <vector>

namespace vesko {

class FocusAware;

// Another enabled profile's schedule, drawn hatched behind the blocks being edited.
struct OtherSchedule {
    QString name;
    Schedule schedule;
};

// The base font at a pixel size and weight, as the week's texts are drawn.
QFont pixelFont(const QFont& base, int pixelSize, int weight = 400);

// The small round button in a hovered block's top-right corner (objectName "removeBlock").
class RemoveButton : public Pressable {
    Q_OBJECT

public:
    explicit RemoveButton(QWidget* parent = nullptr);

    QString accessibleText() const override { return QStringLiteral("Remove"); }
    QSize sizeHint() const override { return {16, 16}; }

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The drawing surface of the week (objectName "schedule-grid"): grid, other profiles, blocks, the drag
// preview and the now marker, all painted here. Blocks take no input of their own; every pointer event
// goes through one hit test over the blocks of the day under it. A pointer move repaints only the
// rectangles whose look changed, and nothing here runs a layout pass.
//
// The keyboard reaches it by Tab (a click gives the focus to the dialog, as before): the arrows move a
// quarter-hour cursor, Space or Return starts and ends a block, Shift with an arrow marks as it moves,
// Escape drops a marking and Delete removes the block under the cursor. Assistive technology reads it
// as a list of its blocks ("Monday 09:00–17:00") with the cursor's cell as its description.
class ScheduleCanvas : public QWidget {
    Q_OBJECT

public:
    ScheduleCanvas(ScheduleEditorState* state, int today, int nowMinute, std::vector<OtherSchedule> others,
                   QWidget* parent = nullptr);

    ScheduleGridGeometry geometry() const { return ScheduleGridGeometry(width()); }

    // Called after a change of `blocks` (drag end, delete, copy), for the dialog's header and footer.
    void setOnBlocksChanged(std::function<void()> onChanged) { m_onBlocksChanged = std::move(onChanged); }
    // Called on every tap and drag start: the dialog takes the focus.
    void setOnFocus(std::function<void()> onFocus) { m_onFocus = std::move(onFocus); }
    // Called after each resize, for the day row above to line up with the columns.
    void setOnResized(std::function<void()> onResized) { m_onResized = std::move(onResized); }

    // Pushes a state change made from outside (a preset, Clear, the overlay switch) to the screen.
    void sync();

    RemoveButton* removeButton() const { return m_remove; }
    const ScheduleEditorState& editorState() const { return *m_state; }

    // What a screen reader says for a block, and for the cursor's cell.
    static QString spokenBlock(const ScheduleBlock& block);
    QString spokenCursor() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool event(QEvent* event) override;

private:
    // Everything the painting depends on besides the colours and the size.
    struct Look {
        std::vector<ScheduleBlock> blocks;
        std::optional<ScheduleBlock> selected;
        std::optional<ScheduleBlock> hover;
        std::optional<ScheduleBlock> origin;
        std::optional<ScheduleBlock> preview;
        bool showOthers = false;
    };

    Look currentLook() const;
    QRectF cursorRect() const;
    // After a key: repaints what moved, keeps the cursor in view and tells assistive technology.
    void cursorMoved(const QRectF& before, bool blocksChanged);
    void showMenu(QPointF position, QPoint global);
    void blocksChanged();
    void cancelPan();
    const QPixmap& background();
    const QBrush& hatchBrush(const QColor& color);
    const QPixmap& blockFace(QSize pixels, bool selected, bool hovered);
    const QPixmap& labelPicture(const QString& text);
    void paintBlock(QPainter& painter, const QRectF& box, const ScheduleBlock& block, bool selected,
                    bool hovered);

    ScheduleEditorState* m_state;
    int m_today;
    int m_nowMinute;
    std::vector<OtherSchedule> m_others;
    RemoveButton* m_remove;
    // The cursor's ring shows while the grid has the focus in keyboard navigation.
    FocusAware* m_focus;
    std::function<void()> m_onBlocksChanged;
    std::function<void()> m_onFocus;
    std::function<void()> m_onResized;
    Look m_look;
    Qt::CursorShape m_cursor = Qt::ArrowCursor;

    // The press of the primary button, until it is released; panning once it has moved past the slop.
    std::optional<QPointF> m_press;
    bool m_panning = false;

    struct BackgroundKey {
        QSize pixels;
        qreal ratio = 0;
        QRgb surface = 0;
        QRgb hairline = 0;
        QRgb tertiary = 0;
        QRgb secondary = 0;
        bool showOthers = false;
        bool operator==(const BackgroundKey&) const = default;
    };
    struct FaceKey {
        int width;
        int height;
        bool selected;
        bool hovered;
        bool operator==(const FaceKey&) const = default;
    };
    struct FaceHash {
        size_t operator()(const FaceKey& key) const {
            return qHashMulti(0, key.width, key.height, key.selected, key.hovered);
        }
    };

    QPixmap m_background;
    BackgroundKey m_backgroundKey;
    QBrush m_hatch;
    QColor m_hatchColor;
    std::unordered_map<FaceKey, QPixmap, FaceHash> m_faces;
    QRgb m_faceAccent = 0;
    qreal m_faceRatio = 0;
    QFont m_labelFont;
    QHash<QString, QPixmap> m_labels;
};

} // namespace vesko
