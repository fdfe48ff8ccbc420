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

QFont TextLabel::textFont() const {
    QFont result = font();
    result.setPixelSize(m_style.pixelSize);
    result.setWeight(static_cast<QFont::Weight>(m_style.weight));
    if (m_style.letterSpacing != 0) {
        result.setLetterSpacing(QFont::AbsoluteSpacing, m_style.letterSpacing);
    }
    return result;
}

qreal TextLabel::lineBox() const {
    if (m_style.lineHeight > 0) {
        return m_style.pixelSize * m_style.lineHeight;
    }
    const QFontMetricsF metrics(textFont());
    return metrics.ascent() + metrics.descent();
}

const std::vector<TextLabel::Line>& TextLabel::breakLines(qreal width) const {
    constexpr std::size_t widthsKept = 4;
    for (auto found = m_breaks.begin(); found != m_breaks.end(); ++found) {
        if (found->width == width) {
            std::rotate(m_breaks.begin(), found, found + 1);
            return m_breaks.front().lines;
        }
    }
    std::vector<Line> lines;
    // Hard line breaks are kept; each paragraph wraps on its own.
    const QStringList paragraphs = m_text.split(QLatin1Char('\n'));
    int offset = 0;
    for (const QString& paragraph : paragraphs) {
        if (m_singleLine || paragraph.isEmpty()) {
            lines.push_back({offset, static_cast<int>(paragraph.size())});
        } else {
            QTextLayout layout(paragraph, textFont());
            QTextOption option;
            option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
            layout.setTextOption(option);
            layout.beginLayout();
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                line.setLineWidth(qMax<qreal>(1, width));
                lines.push_back({offset + line.textStart(), line.textLength()});
            }
            layout.endLayout();
        }
        offset += static_cast<int>(paragraph.size()) + 1;
        if (m_singleLine) {
            break;
        }
    }
    if (m_maximumLines > 0 && static_cast<int>(lines.size()) > m_maximumLines) {
        // The last line kept runs to the end of the text, so painting cuts it with an ellipsis.
        lines.resize(static_cast<size_t>(m_maximumLines));
        lines.back().length = static_cast<int>(m_text.size()) - lines.back().start;
    }
    if (m_breaks.size() >= widthsKept) {
        m_breaks.pop_back();
    }
    m_breaks.insert(m_breaks.begin(), Breaks{width, std::move(lines)});
    return m_breaks.front().lines;
}

QSizeF TextLabel::textExtent() const {
    if (!m_extent) {
        const QFontMetricsF metrics(textFont());
        qreal widest = 0;
        for (const QString& paragraph : m_text.split(QLatin1Char('\n'))) {
            widest = qMax(widest, metrics.horizontalAdvance(paragraph));
            if (m_singleLine) {
                break;
            }
        }
        const int lines = m_singleLine ? 1 : static_cast<int>(m_text.count(QLatin1Char('\n'))) + 1;
        m_extent = QSizeF(widest, lineBox() * lines);
    }
    return *m_extent;
}

QSize TextLabel::sizeHint() const {
    const QSizeF extent = textExtent();
    const QMargins margins = contentsMargins();
    return {static_cast<int>(std::ceil(extent.width())) + margins.left() + margins.right(),
            static_cast<int>(std::ceil(extent.height())) + margins.top() + margins.bottom()};
}

QSize TextLabel::minimumSizeHint() const {
    const QSize natural = sizeHint();
    const QMargins margins = contentsMargins();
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
    for (const Line& line : lines) {
        QString piece = m_text.mid(line.start, line.length);
        while (piece.endsWith(QLatin1Char(' '))) {
            piece.chop(1);
        }
        if (m_singleLine || (m_maximumLines > 0 && &line == &lines.back())) {
            piece.replace(QLatin1Char('\n'), QLatin1Char(' '));
            piece = metrics.elidedText(piece, Qt::ElideRight, width);
        }
        const qreal advance = metrics.horizontalAdvance(piece);
        qreal x = area.left();
        if (m_alignment & Qt::AlignHCenter) {
            x += (width - advance) / 2;
        } else if (m_alignment & Qt::AlignRight) {
            x += width - advance;
        }
        painter.drawText(QPointF(x, top + baseline), piece);
        top += box;
    }
}

void TextLabel::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange) {
        // The font is already the new one, so the hint before it is unknown.
        m_extent.reset();
        m_breaks.clear();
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
    change();
    m_extent.reset();
    m_breaks.clear();
    if (!before || geometryHint() != *before) {
        updateGeometry();
    }
    update();
}

} // namespace vesko
