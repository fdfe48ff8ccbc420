#pragma once

#include <QLayout>
#include <vector>

namespace vesko {

// Lays its items out at their preferred sizes in lines, left to right, wrapping onto another line when
// short of room; each line is aligned to the left or to the right, and items are centred vertically in
// their line. Its height depends on its width.
class FlowLayout : public QLayout {
public:
    FlowLayout(QWidget* parent, int spacing, int lineSpacing, Qt::Alignment lines = Qt::AlignLeft);
    ~FlowLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    void setGeometry(const QRect& rect) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;

private:
    // Places the items in `rect` when `apply`; returns the height they take.
    int arrange(const QRect& rect, bool apply) const;

    std::vector<QLayoutItem*> m_items;
    int m_spacing;
    int m_lineSpacing;
    bool m_alignRight;
};

} // namespace vesko
