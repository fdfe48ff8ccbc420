/*
 * Draws plain text in lines of an exact height and answers the layout's questions about its size.
 * Measuring goes in stages whose results are kept: paragraphs() splits the text at newlines and
 * shapes each piece unwrapped, textExtent() takes the natural size from those, and breakLines()
 * turns them into lines for a given width. heightForWidth() and paintEvent() both rely on
 * breakLines(), so the height reported and the lines painted agree. A change that affects
 * measuring goes through remeasure() or, for the widget's font, calls forgetMeasurements() itself;
 * colour and alignment only repaint.
 */
#include "text_label.h"

#include "accessibility.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

namespace vesko {

TextLabel::TextLabel(const QString& text, const TextStyle& style, QWidget* parent)
    : QWidget(parent)
    , m_text(text)
    , m_style(style) {
    setKitAccessibleRole(this, QAccessible::StaticText);
    setAccessibleName(text);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void TextLabel::setText(const QString& text) {
    if (text == m_text) {
        return;
    }
    remeasure([&] { m_text = text; });
    setAccessibleName(text);
}

void TextLabel::setTextStyle(const TextStyle& style) {
    if (style == m_style) {
        return;
    }
    remeasure([&] { m_style = style; });
}

void TextLabel::setColorRole(ColorRole color) {
    if (color != m_style.color) {
        m_style.color = color;
        update();
    }
}

void TextLabel::setSingleLine(bool singleLine) {
    if (singleLine == m_singleLine) {
        return;
    }
    QSizePolicy policy = sizePolicy();
    policy.setHeightForWidth(!singleLine);
    setSizePolicy(policy);
    remeasure([&] { m_singleLine = singleLine; });
}

void TextLabel::setMaximumLines(int lines) {
    if (lines != m_maximumLines) {
        remeasure([&] { m_maximumLines = lines; });
    }
}

void TextLabel::setAlignment(Qt::Alignment alignment) {
    if (alignment != m_alignment) {
        m_alignment = alignment;
        update();
    }
}

// Family and anything else the style does not name come from the widget's own font, which is why a
// font change has to drop the measurements.
QFont TextLabel::textFont() const {
    QFont result = font();
    result.setPixelSize(m_style.pixelSize);
    result.setWeight(static_cast<QFont::Weight>(m_style.weight));
    if (m_style.letterSpacing != 0) {
        result.setLetterSpacing(QFont::AbsoluteSpacing, m_style.letterSpacing);
    }
    return result;
}

// A line height of 1.45 at 13 pixels gives 18.85, left fractional so that rounding happens once
// over the whole text. Without a line height it is the font's ascent plus descent, with no
// leading.
qreal TextLabel::lineBox() const {
    if (m_style.lineHeight > 0) {
        return m_style.pixelSize * m_style.lineHeight;
    }
    const QFontMetricsF metrics(textFont());
    return metrics.ascent() + metrics.descent();
}

namespace {

// Lines are placed by the label, so Qt adds no offset of its own for alignment or direction.
QTextOption unalignedOption(QTextOption::WrapMode wrap) {
    QTextOption option(Qt::AlignLeft | Qt::AlignAbsolute);
    option.setWrapMode(wrap);
    return option;
}

} // namespace

// Shapes on the first call after a change; an empty vector means not shaped yet. Even an empty
// text splits into one empty paragraph, so callers can count on at least one entry.
const std::vector<std::unique_ptr<QTextLayout>>& TextLabel::paragraphs() const {
    if (m_paragraphs.empty()) {
        const QFont font = textFont();
        for (const QString& paragraph : m_text.split(QLatin1Char('\n'))) {
            auto layout = std::make_unique<QTextLayout>(paragraph, font);
            layout->setTextOption(unalignedOption(QTextOption::NoWrap));
            layout->beginLayout();
            // A line given no width takes the whole paragraph when the layout ends.
            layout->createLine();
            layout->endLayout();
            m_paragraphs.push_back(std::move(layout));
            if (m_singleLine) {
                break;
            }
        }
    }
    return m_paragraphs;
}

// The returned reference holds only until the next call, which may reorder or drop entries, or
// until forgetMeasurements().
const std::vector<TextLabel::Line>& TextLabel::breakLines(qreal width) const {
    constexpr std::size_t widthsKept = 4;
    for (auto found = m_breaks.begin(); found != m_breaks.end(); ++found) {
        // Exact comparison works because the callers pass whole pixel widths, so painting can find
        // the entry that heightForWidth() made for the same width.
        if (found->width == width) {
            // Moves the hit to the front and shifts those before it back, so the entry dropped at
            // the limit is the one unused longest: with a, b, c kept, asking for c gives c, a, b.
            std::rotate(m_breaks.begin(), found, found + 1);
            return m_breaks.front().lines;
        }
    }
    Breaks breaks{width, {}, {}};
    std::vector<Line>& lines = breaks.lines;
    // Hard line breaks are kept; each paragraph wraps on its own, and one that fits keeps its shaping.
    int offset = 0;
    for (const std::unique_ptr<QTextLayout>& paragraph : paragraphs()) {
        const QTextLine whole = paragraph->lineAt(0);
        const int length = static_cast<int>(paragraph->text().size());
        if (m_singleLine || length == 0 || whole.naturalTextWidth() <= width) {
            lines.push_back({offset, length, whole});
        } else {
            // The wrapped layout lives on the heap and belongs to the same entry as the lines
            // pointing into it, so moving the entry within the cache leaves those lines valid.
            auto& layout =
                breaks.wrapped.emplace_back(std::make_unique<QTextLayout>(paragraph->text(), textFont()));
            layout->setTextOption(unalignedOption(QTextOption::WrapAtWordBoundaryOrAnywhere));
            layout->beginLayout();
            for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
                // Margins can exceed the width: 10 wide with 8 on either side leaves -6, which is
                // laid out as 1.
                line.setLineWidth(qMax<qreal>(1, width));
                lines.push_back({offset + line.textStart(), line.textLength(), line});
            }
            layout->endLayout();
        }
        // The extra 1 stands for the newline that split() removed, which keeps line starts as
        // positions in m_text: for "ab", newline, "cd" the second paragraph starts at 3.
        offset += length + 1;
    }
    if (m_maximumLines > 0 && static_cast<int>(lines.size()) > m_maximumLines) {
        // The last line kept runs to the end of the text, so painting cuts it with an ellipsis.
        lines.resize(static_cast<size_t>(m_maximumLines));
        lines.back().length = static_cast<int>(m_text.size()) - lines.back().start;
        lines.back().shaped = {};
    }
    if (m_breaks.size() >= widthsKept) {
        m_breaks.pop_back();
    }
    m_breaks.insert(m_breaks.begin(), std::move(breaks));
    return m_breaks.front().lines;
}

QSizeF TextLabel::textExtent() const {
    if (!m_extent) {
        qreal widest = 0;
        for (const std::unique_ptr<QTextLayout>& paragraph : paragraphs()) {
            widest = qMax(widest, paragraph->lineAt(0).horizontalAdvance());
        }
        m_extent = QSizeF(widest, lineBox() * static_cast<qreal>(paragraphs().size()));
    }
    return *m_extent;
}

QSize TextLabel::sizeHint() const {
    const QSizeF extent = textExtent();
    const QMargins margins = contentsMargins();
    // Rounded up, since a width even a fraction short would wrap or cut the text at its own hint:
    // 80.3 becomes 81.
    return {static_cast<int>(std::ceil(extent.width())) + margins.left() + margins.right(),
            static_cast<int>(std::ceil(extent.height())) + margins.top() + margins.bottom()};
}

QSize TextLabel::minimumSizeHint() const {
    const QSize natural = sizeHint();
    const QMargins margins = contentsMargins();
    // A long text may shrink to four times its pixel size, 52 plus margins at 13 pixels, while a
    // shorter one keeps its natural width. The height is that of one line.
    return {qMin(natural.width(), m_style.pixelSize * 4 + margins.left() + margins.right()),
            static_cast<int>(std::ceil(lineBox())) + margins.top() + margins.bottom()};
}

bool TextLabel::hasHeightForWidth() const {
    return !m_singleLine;
}

int TextLabel::heightForWidth(int width) const {
    if (m_singleLine) {
        return sizeHint().height();
    }
    const QMargins margins = contentsMargins();
    const int inner = width - margins.left() - margins.right();
    return static_cast<int>(std::ceil(lineBox() * static_cast<qreal>(breakLines(inner).size()))) +
           margins.top() + margins.bottom();
}

void TextLabel::paintEvent(QPaintEvent*) {
    if (m_text.isEmpty()) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QFont font = textFont();
    painter.setFont(font);
    painter.setPen(VeskoColors::of(this).role(m_style.color));
    const QFontMetricsF metrics(font);
    const qreal box = lineBox();
    // Centres the font's ascent and descent in the line box: a box of 20 with ascent 12 and
    // descent 4 puts the baseline at 2 + 12 = 14.
    const qreal baseline = (box - (metrics.ascent() + metrics.descent())) / 2 + metrics.ascent();
    const QRect area = contentsRect();
    const qreal width = area.width();
    const std::vector<Line>& lines = breakLines(width);
    // Vertically the lines sit at the top unless the label is taller than its text and centred.
    qreal top = area.top();
    const qreal textHeight = box * static_cast<qreal>(lines.size());
    if (m_alignment & Qt::AlignVCenter) {
        top += (area.height() - textHeight) / 2;
    } else if (m_alignment & Qt::AlignBottom) {
        top += area.height() - textHeight;
    }
    const qreal lineTop = (box - (metrics.ascent() + metrics.descent())) / 2;
    const auto left = [&](qreal advance) {
        if (m_alignment & Qt::AlignHCenter) {
            return area.left() + (width - advance) / 2;
        }
        if (m_alignment & Qt::AlignRight) {
            return area.left() + width - advance;
        }
        return static_cast<qreal>(area.left());
    };
    for (const Line& line : lines) {
        if (line.shaped.isValid() && line.shaped.naturalTextWidth() <= width) {
            // Drawing adds the line's own position in its layout, so that is subtracted to put the
            // line exactly at the point worked out here.
            line.shaped.draw(&painter, QPointF(left(line.shaped.naturalTextWidth()), top + lineTop) -
                                           line.shaped.position());
        } else {
            QString piece = m_text.mid(line.start, line.length);
            // Trailing spaces would count as width, which could cut a text that fits or shift one
            // that is centred or right-aligned.
            while (piece.endsWith(QLatin1Char(' '))) {
                piece.chop(1);
            }
            piece.replace(QLatin1Char('\n'), QLatin1Char(' '));
            piece = metrics.elidedText(piece, Qt::ElideRight, width);
            painter.drawText(QPointF(left(metrics.horizontalAdvance(piece)), top + baseline), piece);
        }
        top += box;
    }
}

void TextLabel::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange) {
        // The font is already the new one, so the hint before it is unknown.
        forgetMeasurements();
        updateGeometry();
        update();
    }
    QWidget::changeEvent(event);
}

std::pair<QSize, int> TextLabel::geometryHint() const {
    return {sizeHint(), m_singleLine ? 0 : heightForWidth(width())};
}

void TextLabel::remeasure(const std::function<void()>& change) {
    // Asking the layout again costs a pass over the window's layouts for every label changed, so a
    // shown label asks only when what the layout reads of it changed.
    const std::optional<std::pair<QSize, int>> before =
        isVisible() ? std::optional(geometryHint()) : std::nullopt;
    // The old hint has to be read before this, and the kept measurements dropped before the new
    // hint is read, or the comparison would see the old size twice.
    change();
    forgetMeasurements();
    if (!before || geometryHint() != *before) {
        updateGeometry();
    }
    update();
}

void TextLabel::forgetMeasurements() {
    // The kept lines point into the shaped paragraphs.
    m_breaks.clear();
    m_paragraphs.clear();
    m_extent.reset();
}

} // namespace vesko
