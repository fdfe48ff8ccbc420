/*
 * Shows a strip with an icon, two texts and an update button for as long as the update service has
 * an offer. Each service notification leads to refresh(), which hides the strip or fills in the
 * text, colour and button action, then has the text area measure and place its labels again. That
 * area uses one routine both to report its height to the layout and to position the labels, so the
 * two cannot disagree. A theme change needs just a repaint, because the colours are looked up
 * while painting.
 */
#include "update_banner.h"

#include "vesko_desktop/ui/controls/controls.h"
#include "vesko_desktop/updates/desktop_updates.h"

#include <QHBoxLayout>
#include <QPainter>

namespace vesko {

namespace {

constexpr int kMinHeight = 54;
constexpr int kSideInset = 20;
constexpr int kBottomInset = 8;
constexpr int kTile = 32;
constexpr int kTextGap = 6;

// The title and the text as one line while both fit, otherwise the text wrapped under the title.
class BannerTexts : public QWidget {
public:
    BannerTexts(TextLabel* title, TextLabel* text, QWidget* parent)
        : QWidget(parent)
        , m_title(title)
        , m_text(text) {
        // The labels become children of this widget, which places them by hand; no layout manages
        // them.
        title->setParent(this);
        text->setParent(this);
        QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        // Without this flag the row's layout would not ask for a height that depends on the width,
        // and wrapped text could be cut off.
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return arrange(width, false); }
    QSize sizeHint() const override {
        // This is exactly the width at which arrange() still picks one line: a title of 110 and a
        // text of 200 ask for 316, and at 315 the text wraps.
        const int width = m_title->sizeHint().width() + kTextGap + m_text->sizeHint().width();
        return {width, arrange(width, false)};
    }
    // The small fixed width lets the layout squeeze the texts and wrap them, instead of holding
    // the window at their one-line width.
    QSize minimumSizeHint() const override { return {80, arrange(80, false)}; }

    void relayout() {
        // New text changes the hints, so the parent layout must be told. The labels are also
        // placed at once, since no resize event comes if the size stays the same.
        updateGeometry();
        arrange(width(), true);
    }

protected:
    void resizeEvent(QResizeEvent*) override { arrange(width(), true); }

private:
    // The height the texts need at `width`; places them when `place` is set.
    int arrange(int width, bool place) const {
        // The title never gets more than the available width.
        const int titleWidth = std::min(m_title->sizeHint().width(), width);
        const int titleHeight = m_title->heightForWidth(titleWidth);
        // Asks whether the text would show if this widget did, so measuring also works while the
        // whole banner is hidden.
        const int textWidth = m_text->isVisibleTo(this) ? m_text->sizeHint().width() : 0;
        const bool oneLine = titleWidth + kTextGap + textWidth <= width;
        if (oneLine) {
            const int textHeight = m_text->heightForWidth(textWidth);
            // The taller label sets the height and the other is centred in it: a title of 18
            // beside a text of 20 starts at y = 1.
            const int height = std::max(titleHeight, textHeight);
            if (place) {
                m_title->setGeometry(0, (height - titleHeight) / 2, titleWidth, titleHeight);
                m_text->setGeometry(titleWidth + kTextGap, (height - textHeight) / 2, textWidth, textHeight);
            }
            return height;
        }
        // The wrapped text gets the full width, 2 below the title: heights of 18 and 36 give 18 +
        // 2 + 36 = 56.
        const int textHeight = m_text->heightForWidth(width);
        if (place) {
            m_title->setGeometry(0, 0, titleWidth, titleHeight);
            m_text->setGeometry(0, titleHeight + 2, width, textHeight);
        }
        return titleHeight + 2 + textHeight;
    }

    TextLabel* m_title;
    TextLabel* m_text;
};

// The rounded tile behind the system-update icon.
class IconTile : public QWidget {
public:
    explicit IconTile(QWidget* parent)
        : QWidget(parent) {
        setFixedSize(kTile, kTile);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const VeskoColors& colors = VeskoColors::of(this);
        painter.setPen(Qt::NoPen);
        painter.setBrush(colors.surface);
        painter.drawRoundedRect(QRectF(rect()), 8, 8);
        // The 18-wide icon is centred in the 32-wide tile, 7 from each edge; a change to kTile
        // means adjusting these numbers.
        paintIcon(painter, Icon::systemUpdate, QRectF(7, 7, 18, 18), colors.accent);
    }
};

} // namespace

DesktopUpdateBanner::DesktopUpdateBanner(DesktopUpdates* updates, QWidget* parent)
    : QWidget(parent)
    , m_updates(updates)
    , m_refresh(new CoalescedRefresh(this, [this] { refresh(); }))
    , m_title(new TextLabel(QStringLiteral("Update available"), textStyles::body.withWeight(700)))
    , m_text(new TextLabel(QString(), textStyles::body))
    , m_button(new VButton(QStringLiteral("Update"), ButtonKind::primary)) {
    setObjectName(QStringLiteral("updateBanner"));
    m_title->setObjectName(QStringLiteral("updateBannerTitle"));
    m_title->setTextStyle(TextStyle{.pixelSize = 14, .weight = 700});
    m_title->setSingleLine(true);
    m_text->setObjectName(QStringLiteral("updateBannerText"));
    m_button->setObjectName(QStringLiteral("updateBannerButton"));
    m_button->setMinimumWidth(90);
    m_button->setFixedHeight(34);
    setMinimumHeight(kMinHeight);

    auto* texts = new BannerTexts(m_title, m_text, this);
    // Kept as a plain QWidget because BannerTexts is local to this source file. The cast in
    // refresh() relies on nothing else being assigned here.
    m_texts = texts;
    // The two texts are read as one live region: a change of either is announced.
    setKitAccessibleRole(m_texts, QAccessible::StaticText);

    auto* row = new QHBoxLayout(this);
    // The button's 34 plus insets of 8 and 8 make 50, so the minimum height of 54 decides for
    // short text. On macOS the top inset of 30 brings it to 72.
    row->setContentsMargins(kSideInset, topInset(), kSideInset, kBottomInset);
    row->setSpacing(12);
    row->addWidget(new IconTile(this), 0, Qt::AlignVCenter);
    // The stretch of 1 gives the texts all the spare width, so they are the part that reflows when
    // the window narrows.
    row->addWidget(m_texts, 1, Qt::AlignVCenter);
    row->addWidget(m_button, 0, Qt::AlignVCenter);

    if (m_updates) {
        m_refresh->watch(m_updates.data(), &DesktopUpdates::changed);
    }
    if (ThemeController* theme = ThemeController::current()) {
        connect(theme, &ThemeController::changed, this, qOverload<>(&QWidget::update));
    }
    refresh();
}

int DesktopUpdateBanner::topInset() {
#ifdef Q_OS_MACOS
    return 30;
#else
    return 8;
#endif
}

void DesktopUpdateBanner::refresh() {
    const std::optional<DesktopUpdateOffer> offer = m_updates ? m_updates->offer() : std::nullopt;
    setVisible(offer.has_value());
    // Past this point the service is known to exist, since the offer came from it, so the calls
    // below need no null check.
    if (!offer) {
        return;
    }
    const std::optional<QString>& message = m_updates->message();
    // A message from the service takes the place of the version text and turns it to the danger
    // colour; once it clears, both go back.
    m_text->setText(message ? *message : QStringLiteral("Vesko %1 is ready to install.").arg(offer->version));
    m_text->setColorRole(message ? ColorRole::danger : ColorRole::text);
    const bool installing = m_updates->installing();
    m_button->setText(installing ? QStringLiteral("Updating…") : QStringLiteral("Update"));
    if (installing) {
        // An empty action keeps a click during an installation from starting another.
        m_button->setAction({});
    } else {
        m_button->setAction([updates = m_updates] {
            if (updates) {
                updates->install();
            }
        });
    }
    // Title and text are joined into one name, such as "Update available. Vesko 2.1 is ready to
    // install.", and announced only when it differs from the last one.
    const QString spoken = m_title->text() + QStringLiteral(". ") + m_text->text();
    if (m_texts->accessibleName() != spoken) {
        m_texts->setAccessibleName(spoken);
        QAccessibleEvent event(m_texts, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    }
    // Has to come after the text is set, because the choice between one line and two depends on
    // its width.
    static_cast<BannerTexts*>(m_texts)->relayout();
}

void DesktopUpdateBanner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const VeskoColors& colors = VeskoColors::of(this);
    const QColor warm = blendOver(colors.surface, withOpacity(VeskoColors::brandOrange(), 0.14));
    painter.fillRect(rect(), warm);
    const QColor line = blendOver(colors.surface, withOpacity(VeskoColors::brandOrange(), 0.45));
    // The divider is drawn inside the strip, on its last row: at a height of 54 it covers y = 53.
    painter.fillRect(QRectF(0, height() - 1, width(), 1), line);
}

} // namespace vesko
