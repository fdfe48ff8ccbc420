#pragma once

#include "vesko_desktop/theme.h"
#include "vesko_desktop/ui/controls/pressable.h"

#include <QByteArray>
#include <QString>
#include <optional>

class QSvgRenderer;

namespace vesko {

class Spinner;

// A sign-in button whose centred spinner stands in for its face while busy, the label staying its
// accessible name.
class BusyButton : public Pressable {
public:
    bool isBusy() const { return m_busy; }
    void setBusy(bool busy);

protected:
    BusyButton(int spinnerRadius, ColorRole spinnerColor, QWidget* parent);

    void resizeEvent(QResizeEvent* event) override;

private:
    Spinner* m_spinner;
    bool m_busy = false;
};

// A provider's sign-in button: 50 high, radius 16, the provider's icon beside the label; while busy a
// spinner in the text colour takes the place of both, the label staying its accessible name.
class ProviderSignInButton : public BusyButton {
    Q_OBJECT

public:
    // `icon` is SVG; `tint`, when given, paints the icon in one colour role.
    ProviderSignInButton(QString label, const QByteArray& icon, std::optional<ColorRole> tint,
                         QWidget* parent = nullptr);
    ~ProviderSignInButton() override;

    QString accessibleText() const override { return m_label; }
    QSize sizeHint() const override { return {320, 50}; }
    QSize minimumSizeHint() const override { return {120, 50}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_label;
    QSvgRenderer* m_icon;
    std::optional<ColorRole> m_tint;
};

// The brand-orange "Sign in" button; a small white spinner stands in for its label while busy.
class BrandButton final : public BusyButton {
public:
    explicit BrandButton(QString label, QWidget* parent = nullptr);

    QString accessibleText() const override { return m_label; }
    QSize sizeHint() const override { return {320, 46}; }
    QSize minimumSizeHint() const override { return {120, 46}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_label;
};

// A bold, underlined link of the legal line.
class LinkButton final : public Pressable {
public:
    explicit LinkButton(QString label, QWidget* parent = nullptr);

    QString accessibleText() const override { return m_label; }
    QAccessible::Role accessibleRole() const override { return QAccessible::Link; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont labelFont() const;

    QString m_label;
};

} // namespace vesko
