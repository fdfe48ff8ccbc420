#pragma once

#include "vesko_desktop/theme.h"

#include <QFont>
#include <QWidget>
#include <vector>

namespace vesko {

struct TextStyle {
    int pixelSize = 13;
    int weight = 400;
    ColorRole color = ColorRole::text;
    // Height of a line as a multiple of the pixel size; 0 keeps the font's own line height.
    qreal lineHeight = 0;
    qreal letterSpacing = 0;

    bool operator==(const TextStyle&) const = default;
};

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
    };

    QFont textFont() const;
    qreal lineBox() const;
    std::vector<Line> breakLines(qreal width) const;
    void changed();

    QString m_text;
    TextStyle m_style;
    bool m_singleLine = false;
    int m_maximumLines = 0;
    Qt::Alignment m_alignment = Qt::AlignLeft;
};

} // namespace vesko
