/*
 * Draws a rounded track with a row of text buttons, of which at most one is selected.
 * SegmentedBase keeps the buttons by position and passes a tap to chosen(), which the subclass
 * implements; the tap itself does not move the selection here. setCurrentIndex() does that, and it
 * has to follow a setLabels() call that adds segments, because new buttons start unselected.
 */
#include "segmented.h"

#include "keyboard_highlight.h"
#include "vesko_desktop/theme.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace vesko {

namespace {

QFont segmentFont(const QFont& base, bool selected) {
    QFont font = base;
    font.setPixelSize(12);
    font.setWeight(selected ? QFont::DemiBold : QFont::Normal);
    return font;
}

} // namespace

SegmentButton::SegmentButton(QWidget* parent)
    : Pressable(parent) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SegmentButton::setText(const QString& text) {
    if (text == m_text) {
        return;
    }
    m_text = text;
    // The size policy is fixed, so the layout gives the button its new width only after being told
    // that sizeHint() has changed.
    updateGeometry();
    update();
    notifyAccessibleName();
}

void SegmentButton::setAccessibleContext(const QString& context) {
    if (context == m_context) {
        return;
    }
    m_context = context;
    notifyAccessibleName();
}

QString SegmentButton::accessibleText() const {
    return m_context.isEmpty() ? m_text : QStringLiteral("%1: %2").arg(m_context, m_text);
}

void SegmentButton::setSelected(bool selected) {
    if (selected == m_selected) {
        return;
    }
    m_selected = selected;
    update();
    notifyAccessibleChecked();
}

QSize SegmentButton::sizeHint() const {
    // Sized for the bold face so that selecting a segment does not move its neighbours.
    const qreal widest = qMax(QFontMetricsF(segmentFont(font(), true)).horizontalAdvance(m_text),
                              QFontMetricsF(segmentFont(font(), false)).horizontalAdvance(m_text));
    // The 20 is the 10 pixels of padding that paintEvent() leaves on each side. A widest text of
    // 41.3 rounds up to 42 and gives a width of 62; without rounding up the label could be
    // clipped.
    return {static_cast<int>(std::ceil(widest)) + 20, 26};
}

void SegmentButton::paintEvent(QPaintEvent*) {
    const PressableState face = state();
    const VeskoColors& colors = VeskoColors::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect());
    // A Segmented without a change action is dimmed like the drop-down.
    painter.setOpacity(face.enabled ? 1.0 : 0.5);
    if (m_selected) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(colors.segmentSelected);
        painter.drawRoundedRect(box, 6, 6);
        // A 0.5 wide line is centred on its path, so a 0.25 inset keeps all of it inside the box;
        // the radius shrinks by the same 0.25.
        painter.setPen(QPen(colors.border, 0.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(box.adjusted(0.25, 0.25, -0.25, -0.25), 5.75, 5.75);
    } else if (face.hovered || face.pressed) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(colors.hover);
        painter.drawRoundedRect(box, 6, 6);
    }
    painter.setFont(segmentFont(font(), m_selected));
    painter.setPen(m_selected ? colors.text : colors.textSecondary);
    painter.drawText(box.adjusted(10, 0, -10, 0), Qt::AlignCenter | Qt::TextSingleLine, m_text);
    focusRing(painter, this, box, face.focused, false, 6);
}

SegmentedBase::SegmentedBase(QWidget* parent)
    : QWidget(parent)
    , m_layout(new QHBoxLayout(this)) {
    m_layout->setContentsMargins(2, 2, 2, 2);
    m_layout->setSpacing(0);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// Null for a position out of range, including the -1 that stands for no selection.
SegmentButton* SegmentedBase::segment(int index) const {
    return index >= 0 && index < count() ? m_segments[static_cast<size_t>(index)] : nullptr;
}

void SegmentedBase::setAccessibleContext(const QString& context) {
    // Kept as well as passed on, so that segments created later by setLabels() get it too.
    m_context = context;
    for (SegmentButton* segment : m_segments) {
        segment->setAccessibleContext(context);
    }
}

// Grows or shrinks at the end of the row, then relabels every position. Going from five labels to
// three drops the last two buttons, and a selected index of 4 becomes -1.
void SegmentedBase::setLabels(const QStringList& labels) {
    const int wanted = static_cast<int>(labels.size());
    while (count() < wanted) {
        auto* button = new SegmentButton(this);
        button->setObjectName(QStringLiteral("segment"));
        button->setAccessibleContext(m_context);
        m_segments.push_back(button);
        m_layout->addWidget(button);
        connectSegment(count() - 1);
    }
    while (count() > wanted) {
        SegmentButton* surplus = m_segments.back();
        // Out of the list first, so count() falls and the loop ends; hidden at once because
        // deleteLater() waits for the event loop.
        m_segments.pop_back();
        m_layout->removeWidget(surplus);
        surplus->hide();
        surplus->setAction({});
        surplus->deleteLater();
    }
    for (int i = 0; i < wanted; ++i) {
        m_segments[static_cast<size_t>(i)]->setText(labels[i]);
    }
    if (m_selected >= wanted) {
        m_selected = -1;
    }
}

// An index that matches no segment, such as -1, deselects them all.
void SegmentedBase::setCurrentIndex(int index) {
    m_selected = index;
    for (int i = 0; i < count(); ++i) {
        m_segments[static_cast<size_t>(i)]->setSelected(i == index);
    }
}

void SegmentedBase::setChoosable(bool choosable) {
    if (choosable == m_choosable) {
        return;
    }
    m_choosable = choosable;
    for (int i = 0; i < count(); ++i) {
        connectSegment(i);
    }
    update();
}

void SegmentedBase::connectSegment(int index) {
    SegmentButton* button = m_segments[static_cast<size_t>(index)];
    if (m_choosable) {
        // Captures the button and looks up its position when tapped, so no stored index can go
        // stale. A button no longer in the list reports nothing.
        button->setAction([this, button] {
            const auto found = std::find(m_segments.begin(), m_segments.end(), button);
            if (found != m_segments.end()) {
                chosen(static_cast<int>(found - m_segments.begin()));
            }
        });
    } else {
        button->setAction({});
    }
}

void SegmentedBase::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // The segments are widgets that paint themselves, so the track has to be dimmed separately to
    // match them.
    painter.setOpacity(m_choosable ? 1.0 : 0.5);
    painter.setBrush(VeskoColors::of(this).track);
    // The radius of 8 is the segments' 6 plus the 2 pixel margin, which keeps the corners
    // concentric.
    painter.drawRoundedRect(QRectF(rect()), 8, 8);
}

} // namespace vesko
