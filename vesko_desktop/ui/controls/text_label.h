#pragma once

#include "vesko_desktop/theme.h"

#include <QFont>
#include <QTextLayout>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace vesko {

struct TextStyle {
    int pixelSize = 13;
    int weight = 400;
    ColorRole color = ColorRole::text;
    // Height of a line as a multiple of the pixel size; 0 keeps the font's own line height.
    qreal lineHeight = 0;
    qreal letterSpacing = 0;

    constexpr TextStyle withColor(ColorRole role) const {
        TextStyle style = *this;
        style.color = role;
        return style;
    }
    constexpr TextStyle withWeight(int value) const {
        TextStyle style = *this;
        style.weight = value;
        return style;
    }

    bool operator==(const TextStyle&) const = default;
};

// The text styles the screens share; a screen varies one detail with `withColor` or `withWeight`.
namespace textStyles {
inline constexpr TextStyle pageTitle{.pixelSize = 22, .weight = 700, .letterSpacing = -0.3};
// Section titles, dialog titles, headlines of prompts and empty pages.
inline constexpr TextStyle heading{.pixelSize = 15, .weight = 600};
inline constexpr TextStyle body{.pixelSize = 13};
inline constexpr TextStyle bodySecondary{.pixelSize = 13, .color = ColorRole::textSecondary};
// Dialog messages, page subtitles, steps.
inline constexpr TextStyle message{.pixelSize = 13, .color = ColorRole::textSecondary, .lineHeight = 1.45};
// Notes and section subtitles.
inline constexpr TextStyle caption{.pixelSize = 12, .color = ColorRole::textSecondary, .lineHeight = 1.45};
inline constexpr TextStyle rowSubtitle{.pixelSize = 12, .color = ColorRole::textSecondary, .lineHeight = 1.4};
inline constexpr TextStyle smallText{.pixelSize = 12};
inline constexpr TextStyle smallSecondary{.pixelSize = 12, .color = ColorRole::textSecondary};
} // namespace textStyles

// Plain text in a colour role with an exact pixel size and line height. Wraps at word boundaries by
// default (height for width); a one-line label is cut with an ellipsis instead. The contents margins
// are the text's padding.
class TextLabel : public QWidget {
    Q_OBJECT

public:
    explicit TextLabel(const QString& text = {}, const TextStyle& style = {}, QWidget* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text);

    const TextStyle& style() const { return m_style; }
    void setTextStyle(const TextStyle& style);
    void setColorRole(ColorRole color);

    // One line, cut with an ellipsis, instead of wrapping.
    void setSingleLine(bool singleLine);
    // Wrapped text stops after this many lines, the last one cut with an ellipsis; 0 for no limit.
    void setMaximumLines(int lines);
    void setAlignment(Qt::Alignment alignment);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Line {
        int start = 0;
        int length = 0;
        // The line as shaped for its place, painted as it is; invalid when painting cuts it instead.
        QTextLine shaped;
    };

    // Where the text's lines break at that width; kept for the last few widths asked, as a layout asks
    // for several while it settles. Paragraphs too wide for the width are shaped again, wrapped.
    struct Breaks {
        qreal width = 0;
        std::vector<Line> lines;
        std::vector<std::unique_ptr<QTextLayout>> wrapped;
    };

    QFont textFont() const;
    qreal lineBox() const;
    // The paragraphs (only the first of a one-line label), each shaped once and laid out on one line as
    // wide as it needs.
    const std::vector<std::unique_ptr<QTextLayout>>& paragraphs() const;
    QSizeF textExtent() const;
    const std::vector<Line>& breakLines(qreal width) const;
    // What the layout reads of the label: its size hint and, when it wraps, its height at its width.
    std::pair<QSize, int> geometryHint() const;
    // Makes the change, forgets the measurements and asks the layout again if the hint changed.
    void remeasure(const std::function<void()>& change);
    void forgetMeasurements();

    QString m_text;
    TextStyle m_style;
    bool m_singleLine = false;
    int m_maximumLines = 0;
    Qt::Alignment m_alignment = Qt::AlignLeft;
    // Measuring text shapes it, which layouts and painting would otherwise repeat for every question;
    // all of it is forgotten whenever the text, its style or the font changes.
    mutable std::vector<std::unique_ptr<QTextLayout>> m_paragraphs;
    mutable std::optional<QSizeF> m_extent;
    mutable std::vector<Breaks> m_breaks; // the most recent first
};

} // namespace vesko
