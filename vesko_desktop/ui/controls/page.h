#pragma once

#include "text_label.h"

#include <QMargins>
#include <QPointer>
#include <QScrollArea>

class QVBoxLayout;

namespace vesko {

// A title with an optional subtitle beneath it; PageTitle and SectionLabel differ only in their look.
class TitleBlock : public QWidget {
    Q_OBJECT

public:
    void setTitle(const QString& title);
    // Empty hides the subtitle.
    void setSubtitle(const QString& subtitle);

    TextLabel* titleLabel() const { return m_title; }
    TextLabel* subtitleLabel() const { return m_subtitle; }

protected:
    struct Look {
        TextStyle title;
        TextStyle subtitle;
        QString titleName;    // objectName of the title label
        QString subtitleName; // objectName of the subtitle label
        int subtitleGap = 0;  // above the subtitle
        QMargins margins;
    };

    TitleBlock(const QString& title, const QString& subtitle, const Look& look, QWidget* parent);

private:
    TextLabel* m_title;
    TextLabel* m_subtitle;
};

// A page's title with an optional subtitle.
class PageTitle : public TitleBlock {
    Q_OBJECT

public:
    explicit PageTitle(const QString& title = {}, const QString& subtitle = {}, QWidget* parent = nullptr);
};

// A section heading inside a page, with an optional subtitle.
class SectionLabel : public TitleBlock {
    Q_OBJECT

public:
    explicit SectionLabel(const QString& title = {}, const QString& subtitle = {}, QWidget* parent = nullptr);
};

// A small explanatory text in the secondary colour, inside its padding.
class Note : public TextLabel {
    Q_OBJECT

public:
    explicit Note(const QString& text = {}, const QMargins& padding = {}, QWidget* parent = nullptr);
};

// The frame of every main page: a vertically scrolling column with the title and then the content,
// each stretched to the available width but at most 680, centred.
class VPage : public QScrollArea {
    Q_OBJECT

public:
    static constexpr int maxContentWidth = 680;

    explicit VPage(QWidget* title = nullptr, QWidget* parent = nullptr);

    // Takes ownership; a previous title is deleted.
    void setTitle(QWidget* title);
    QWidget* title() const { return m_title; }

    // Content controls, top to bottom; also the layout a keyed-row reconciler may work in.
    void addContent(QWidget* content);
    QVBoxLayout* contentLayout() const { return m_content; }

protected:
    bool event(QEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    class ColumnLayout;
    class OverlaidScrollBar;

    QWidget* m_column;
    QVBoxLayout* m_titleSlot;
    QVBoxLayout* m_content;
    OverlaidScrollBar* m_scrollBar;
    QWidget* m_title = nullptr;
    QPointer<QWidget> m_orderedIn; // the parent the Tab order was last put in reading order for
};

} // namespace vesko
