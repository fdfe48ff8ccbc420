#pragma once

#include "icons.h"
#include "pressable.h"

namespace vesko {

enum class ButtonKind { primary, secondary, plain, destructive };

// A 30-high text button in one of four kinds; disabled (no action) it is drawn at opacity 0.45.
class VButton : public Pressable {
    Q_OBJECT

public:
    explicit VButton(const QString& text = {}, ButtonKind kind = ButtonKind::secondary,
                     QWidget* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text);
    ButtonKind kind() const { return m_kind; }
    void setKind(ButtonKind kind);

    QString accessibleText() const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont labelFont() const;

    QString m_text;
    ButtonKind m_kind;
};

// A 28 × 28 icon button. The tooltip text is also its accessible name, unless an accessible name is set
// for a button whose tooltip needs the screen around it ("Show filters" beside "YouTube").
class VIconButton : public Pressable {
    Q_OBJECT

public:
    explicit VIconButton(Icon icon, const QString& toolTip = {}, int iconSize = 16,
                         QWidget* parent = nullptr);

    Icon icon() const { return m_icon; }
    void setIcon(Icon icon);
    void setIconSize(int size);

    QString accessibleText() const override {
        return accessibleName().isEmpty() ? toolTip() : accessibleName();
    }
    QSize sizeHint() const override { return {28, 28}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Icon m_icon;
    int m_iconSize;
};

} // namespace vesko
