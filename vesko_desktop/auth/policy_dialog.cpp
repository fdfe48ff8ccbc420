/*
 * Shows a policy document from the app's assets, written in simple HTML, in a dialog with a
 * spinner, an error box and a scrolling text. loadPolicy reads the asset from the event loop and
 * stores either the text or an error message, and refresh brings the widgets into line with what
 * is stored. The document widget cuts the HTML into blocks with regular expressions and builds a
 * column of labels from them. Paragraph labels are kept beside their spans, so a change of theme
 * writes their markup anew without parsing again. Document text is decoded to plain text first and
 * escaped again when it becomes markup.
 */
#include "policy_dialog.h"

#include "build_settings.h"
#include "vesko_desktop/platform/asset_bundle.h"
#include "vesko_desktop/ui/controls/accessibility.h"
#include "vesko_desktop/ui/controls/buttons.h"
#include "vesko_desktop/ui/controls/hairline.h"
#include "vesko_desktop/ui/controls/icons.h"
#include "vesko_desktop/ui/controls/keyboard_highlight.h"
#include "vesko_desktop/ui/controls/spinner.h"
#include "vesko_desktop/ui/controls/text_label.h"
#include "vesko_desktop/ui/dialogs.h"
#include "vesko_desktop/ui/overlay_host.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QStringDecoder>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace vesko {

namespace {

// Tags removed and the documents' entities decoded, in this order: "&amp;" before "&lt;" and "&gt;", so a
// doubly escaped bracket becomes the bracket itself.
QString stripAndDecode(QString text) {
    static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    // Tags go before the entities are decoded; the other way round, a written "&lt;b&gt;" would
    // turn into a tag and vanish instead of showing as "<b>".
    text.remove(tag);
    const std::pair<const char*, const char*> entities[] = {
        {"&rarr;", "\u2192"}, {"&amp;", "&"}, {"&bull;", "\u2022"}, {"&quot;", "\""},
        {"&#39;", "'"},       {"&lt;", "<"},  {"&gt;", ">"},
    };
    // Each entity is replaced in one pass over the whole text, in the order of the list. As
    // "&rarr;" comes before "&amp;", the text "&amp;rarr;" ends as the visible "&rarr;" and not as
    // an arrow.
    for (const auto& [entity, character] : entities) {
        text.replace(QLatin1String(entity), QString::fromUtf8(character));
    }
    return text;
}

// Body text: 14.5 px rounded to whole pixels, as every font size here is.
constexpr int bodyPixelSize = 15;
// Set as the line height in the markup of each paragraph, in percent.
constexpr int bodyLineHeightPercent = 165;

// Keeps the alpha, written first: white with alpha 20 becomes "#14ffffff". A plain "#rrggbb" name
// would lose the opacity of the body text.
QString css(const QColor& color) {
    return color.name(QColor::HexArgb);
}

QString richText(const std::vector<PolicySpan>& spans, const QColor& body, const QColor& bold) {
    QString html = QStringLiteral("<p style=\"line-height:%1%; margin:0\">").arg(bodyLineHeightPercent);
    for (const PolicySpan& span : spans) {
        // The spans hold decoded text, so a "<" or "&" in them has to be escaped again, or the
        // label would read it as markup.
        const QString text = span.text.toHtmlEscaped();
        html +=
            span.bold
                ? QStringLiteral("<span style=\"font-weight:700; color:%1\">%2</span>").arg(css(bold), text)
                : QStringLiteral("<span style=\"color:%1\">%2</span>").arg(css(body), text);
    }
    return html + QStringLiteral("</p>");
}

QString paragraphHtml(const std::vector<PolicySpan>& spans, const VeskoColors& colors) {
    // Body text is the theme's text colour at 86 % opacity; bold runs take full white or black and
    // so stand out by colour as well as weight.
    return richText(spans, withOpacity(colors.text, 0.86), colors.isDark() ? Qt::white : Qt::black);
}

QLabel* paragraphLabel(const std::vector<PolicySpan>& spans, const VeskoColors& colors) {
    auto* label = new QLabel;
    QFont font = label->font();
    font.setPixelSize(bodyPixelSize);
    label->setFont(font);
    label->setTextFormat(Qt::RichText);
    label->setWordWrap(true);
    label->setText(paragraphHtml(spans, colors));
    // The label's own text is markup, so the joined plain runs serve as its accessible name. The
    // name holds no colours and needs no update when the theme changes.
    QString plain;
    for (const PolicySpan& span : spans) {
        plain += span.text;
    }
    label->setAccessibleName(plain);
    return label;
}

// The 5 × 5 brand-orange dot before a list item.
class ListDot final : public QWidget {
public:
    ListDot() { setFixedSize(5, 5); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(VeskoColors::brandOrange());
        painter.drawEllipse(rect());
    }
};

// A 1-pixel line in 8 % of the text's contrast colour.
class Divider final : public QWidget {
public:
    Divider() { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(rect(), VeskoColors::of(this).isDark() ? QColor(255, 255, 255, 20)
                                                                       : QColor(0, 0, 0, 20));
    }
};

// The pale brand-orange tile behind the header's document icon.
class IconTile final : public QWidget {
public:
    IconTile() { setFixedSize(36, 36); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath tile;
        tile.addRoundedRect(QRectF(rect()), 9, 9);
        painter.fillPath(tile, withOpacity(VeskoColors::brandOrange(), 0.14));
        // The 18-pixel icon is centred in the 36-pixel tile: (36 - 18) / 2 = 9 on each side.
        paintIcon(painter, Icon::document, QRectF(9, 9, 18, 18), VeskoColors::brandOrange());
    }
};

QString websiteName() {
    const QUrl site(QString::fromUtf8(buildsettings::websiteUrl));
    // QUrl finds no host in an empty address or in one without a scheme; the fixed name then
    // stands in the footer.
    return site.host().isEmpty() ? QStringLiteral("Vesko") : site.host();
}

} // namespace

QString cleanText(const QString& html) {
    return stripAndDecode(html).trimmed();
}

// Splits a block into plain and bold runs: "Read <strong>this</strong> now" gives "Read ", "this"
// in bold and " now". Other tags are dropped from the runs, and their text stays.
std::vector<PolicySpan> parseSpans(const QString& html) {
    // The lazy match stops at the nearest closing tag, so two bold runs in one block stay apart.
    // [\s\S] also matches line breaks, which a dot would not by default.
    static const QRegularExpression strong(QStringLiteral("<strong>([\\s\\S]*?)<\\/strong>"),
                                           QRegularExpression::CaseInsensitiveOption);
    std::vector<PolicySpan> spans;
    qsizetype at = 0;
    auto matches = strong.globalMatch(html);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        spans.push_back({stripAndDecode(html.mid(at, match.capturedStart() - at)), false});
        spans.push_back({stripAndDecode(match.captured(1)), true});
        at = match.capturedEnd();
    }
    // The rest after the last bold run is added even when it is empty, so there is at least one
    // span and front() and back() below are valid.
    spans.push_back({stripAndDecode(html.mid(at)), false});
    // White space goes from the start of the first run and the end of the last; the spaces around bold
    // runs stay.
    QString& first = spans.front().text;
    qsizetype leading = 0;
    while (leading < first.size() && first[leading].isSpace()) {
        ++leading;
    }
    first.remove(0, leading);
    QString& last = spans.back().text;
    while (!last.isEmpty() && last.back().isSpace()) {
        last.chop(1);
    }
    // Empty runs are removed only now, since first and last refer to elements of the vector until
    // this point. A block of nothing but plain white space gives no spans.
    std::erase_if(spans, [](const PolicySpan& span) { return span.text.isEmpty(); });
    return spans;
}

std::vector<PolicyBlock> policyBlocks(const QString& html) {
    // A block runs to the first closing tag of any listed kind, not necessarily its own, so the
    // documents must keep these elements unnested. Text outside them gives no block.
    static const QRegularExpression block(
        QStringLiteral("<(h1|h2|p|li|div class=\"metadata\")[^>]*>([\\s\\S]*?)<\\/(?:h1|h2|p|li|div)>"),
        QRegularExpression::CaseInsensitiveOption);
    std::vector<PolicyBlock> blocks;
    auto matches = block.globalMatch(html);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        // The pattern ignores case, so the tag is lowered before the comparisons. For the metadata
        // block the capture is the whole of div class="metadata", not just the element's name.
        const QString tag = match.captured(1).toLower();
        const QString inner = match.captured(2);
        const QString text = cleanText(inner);
        // Decided on the cleaned text, so an element with only tags in it, such as <p><br></p>,
        // leaves no gap in the column.
        if (text.isEmpty()) {
            continue;
        }
        if (tag.startsWith(QLatin1String("h1"))) {
            blocks.push_back({PolicyBlockKind::title, text, {}});
        } else if (tag.contains(QLatin1String("metadata"))) {
            blocks.push_back({PolicyBlockKind::metadata, text, {}});
        } else if (tag.startsWith(QLatin1String("h2"))) {
            blocks.push_back({PolicyBlockKind::heading, text, {}});
        } else if (tag.startsWith(QLatin1String("li"))) {
            // The spans come from the raw inner HTML, because the cleaned text has already lost
            // its <strong> tags.
            blocks.push_back({PolicyBlockKind::listItem, text, parseSpans(inner)});
        } else {
            blocks.push_back({PolicyBlockKind::paragraph, text, parseSpans(inner)});
        }
    }
    return blocks;
}

PolicyDocumentContent::PolicyDocumentContent(QWidget* parent)
    : QWidget(parent)
    , m_scroll(new QScrollArea(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scroll);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The column follows the width of the viewport, which makes the labels wrap; with the
    // horizontal bar off, wider content could not be reached.
    m_scroll->setWidgetResizable(true);
    // A bar that is always there keeps the text width, and so the line breaks, independent of the
    // document's length.
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    // A Tab stop of its own, so that the arrows and Page Down scroll the document.
    m_scroll->setFocusPolicy(Qt::StrongFocus);
    new ScrollFocusRing(m_scroll, m_scroll);
    // There may be no theme controller; the document then keeps the colours it was built with.
    if (ThemeController* theme = ThemeController::current()) {
        connect(theme, &ThemeController::changed, this, &PolicyDocumentContent::recolor);
    }
}

void PolicyDocumentContent::setDocument(const QString& html) {
    // refresh() passes the document each time it runs, so an unchanged one must not cost a
    // rebuild. The test of m_column lets an empty document through the first time, when m_html is
    // empty as well.
    if (html == m_html && m_column != nullptr) {
        return;
    }
    m_html = html;
    rebuild();
}

// The column is rebuilt for a new document; the scroll position is kept.
void PolicyDocumentContent::rebuild() {
    // Read before the old column is taken out, as the bar's range changes with its widget.
    const int scrolled = m_scroll->verticalScrollBar()->value();
    const VeskoColors& colors = VeskoColors::of(this);
    // These entries point to labels of the old column, which is deleted further down, so they must
    // not outlast it.
    m_paragraphs.clear();
    const auto addParagraph = [&](std::vector<PolicySpan> spans) {
        QLabel* label = paragraphLabel(spans, colors);
        // The label is made from the spans first, and only then are they moved into the list that
        // recolor() goes through.
        m_paragraphs.emplace_back(label, std::move(spans));
        return label;
    };
    auto* column = new QWidget;
    column->setObjectName(QStringLiteral("policyColumn"));
    column->setAutoFillBackground(false);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(28, 24, 28, 24);
    layout->setSpacing(0);

    const std::vector<PolicyBlock> blocks = policyBlocks(m_html);
    // Without a single recognised block, the whole document is shown as one plain paragraph rather
    // than an empty page.
    if (blocks.empty()) {
        layout->addWidget(addParagraph({{cleanText(m_html), false}}));
    }
    for (const PolicyBlock& block : blocks) {
        switch (block.kind) {
        case PolicyBlockKind::title: {
            layout->addSpacing(8);
            auto* title =
                new TextLabel(block.text, TextStyle{.pixelSize = 22, .weight = 900, .letterSpacing = -0.3});
            setKitAccessibleRole(title, QAccessible::Heading);
            layout->addWidget(title);
            layout->addSpacing(6);
            break;
        }
        case PolicyBlockKind::metadata: {
            auto* metadata = new TextLabel(
                block.text, TextStyle{.pixelSize = 13, .weight = 600, .color = ColorRole::brand});
            layout->addWidget(metadata);
            layout->addSpacing(12);
            layout->addWidget(new Divider);
            layout->addSpacing(16);
            break;
        }
        case PolicyBlockKind::heading: {
            layout->addSpacing(22);
            auto* heading =
                new TextLabel(block.text, TextStyle{.pixelSize = 17, .weight = 700, .letterSpacing = -0.2});
            setKitAccessibleRole(heading, QAccessible::Heading);
            layout->addWidget(heading);
            layout->addSpacing(8);
            break;
        }
        case PolicyBlockKind::listItem: {
            auto* row = new QHBoxLayout;
            row->setContentsMargins(10, 0, 0, 0);
            row->setSpacing(10);
            auto* dotColumn = new QVBoxLayout;
            dotColumn->setContentsMargins(0, 7, 0, 0);
            dotColumn->addWidget(new ListDot);
            // The stretch holds the dot at the first line of an item that wraps over several.
            dotColumn->addStretch();
            row->addLayout(dotColumn);
            // The stretch factor of 1 gives the text all the width that the dot leaves.
            row->addWidget(addParagraph(block.spans), 1);
            layout->addLayout(row);
            layout->addSpacing(8);
            break;
        }
        case PolicyBlockKind::paragraph:
            layout->addWidget(addParagraph(block.spans));
            layout->addSpacing(12);
            break;
        }
    }
    layout->addStretch();
    // takeWidget() hands the old column back to the caller, so it has to be deleted here, and its
    // labels go with it. On the first build it returns null, which delete accepts.
    delete m_scroll->takeWidget();
    m_column = column;
    m_scroll->setWidget(column);
    // The bar clamps the value to its range, so an old position beyond the end is cut back.
    m_scroll->verticalScrollBar()->setValue(scrolled);
}

// The paragraphs carry their colours in their rich text; everything else paints in the colours in force.
void PolicyDocumentContent::recolor() {
    const VeskoColors& colors = VeskoColors::of(this);
    for (const auto& [label, spans] : m_paragraphs) {
        label->setText(paragraphHtml(spans, colors));
    }
}

DesktopPolicyViewerDialog::DesktopPolicyViewerDialog(const AssetBundle& assets, QString assetPath,
                                                     QString title, QWidget* parent)
    : QWidget(parent)
    , m_assets(assets)
    , m_assetPath(std::move(assetPath))
    , m_spinner(new Spinner(14, ColorRole::brand))
    , m_errorBox(new QWidget)
    , m_errorText(new TextLabel({}, textStyles::message))
    , m_document(new PolicyDocumentContent) {
    setObjectName(QStringLiteral("policyDialog"));
    setAccessibleName(title);
    auto* frame = new DialogFrame;
    frame->setAccessibleName(title);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(frame);
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(20, 16, 14, 16);
    header->setSpacing(12);
    header->addWidget(new IconTile);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto* titleLabel = new TextLabel(title, textStyles::heading.withWeight(700));
    titleLabel->setObjectName(QStringLiteral("policyTitle"));
    setKitAccessibleRole(titleLabel, QAccessible::Heading);
    titles->addWidget(titleLabel);
    titles->addWidget(
        new TextLabel(QStringLiteral("Vesko Legal & Compliance Document"), textStyles::smallSecondary));
    header->addLayout(titles, 1);
    auto* close = new VIconButton(Icon::close, QStringLiteral("Close (Esc)"));
    close->setObjectName(QStringLiteral("policyClose"));
    close->setAction([this] { emit closeRequested(); });
    header->addWidget(close, 0, Qt::AlignTop);
    layout->addLayout(header);
    layout->addWidget(new Hairline(Qt::Horizontal));

    auto* body = new QWidget;
    auto* bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    m_spinner->setObjectName(QStringLiteral("policySpinner"));
    bodyLayout->addWidget(m_spinner, 1, Qt::AlignCenter);
    m_errorBox->setObjectName(QStringLiteral("policyError"));
    auto* errorLayout = new QVBoxLayout(m_errorBox);
    errorLayout->setSpacing(12);
    errorLayout->addStretch();
    errorLayout->addWidget(new IconView(Icon::warning, 28, ColorRole::danger), 0, Qt::AlignHCenter);
    m_errorText->setAlignment(Qt::AlignHCenter);
    setKitAccessibleRole(m_errorText, QAccessible::AlertMessage);
    errorLayout->addWidget(m_errorText);
    auto* retry = new VButton(QStringLiteral("Retry"), ButtonKind::secondary);
    retry->setObjectName(QStringLiteral("policyRetry"));
    retry->setAction([this] {
        // The error is cleared before refresh(), so its box disappears at once and does not stay
        // up until the new load has run.
        m_loadError.reset();
        refresh();
        loadPolicy();
    });
    errorLayout->addWidget(retry, 0, Qt::AlignHCenter);
    errorLayout->addStretch();
    bodyLayout->addWidget(m_errorBox, 1);
    m_document->setObjectName(QStringLiteral("policyContent"));
    bodyLayout->addWidget(m_document, 1);
    layout->addWidget(body, 1);

    layout->addWidget(new Hairline(Qt::Horizontal));
    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(20, 12, 16, 12);
    footer->addWidget(
        new TextLabel(websiteName() + QStringLiteral(" \u2022 Official Policy"), textStyles::smallSecondary),
        1, Qt::AlignVCenter);
    auto* footerClose = new VButton(QStringLiteral("Close"), ButtonKind::secondary);
    footerClose->setObjectName(QStringLiteral("policyFooterClose"));
    footerClose->setAction([this] { emit closeRequested(); });
    footer->addWidget(footerClose);
    layout->addLayout(footer);

    setMaximumSize(680, 740);
    // Sets the first visible state. The load only starts from the event loop, so this runs before
    // there is a result.
    refresh();
    loadPolicy();
}

void DesktopPolicyViewerDialog::loadPolicy() {
    // The zero timer lets the constructor return before the asset is read. With the dialog as
    // context, the call is dropped if the dialog is deleted first.
    QTimer::singleShot(0, this, [this] {
        const std::optional<QByteArray> bytes = m_assets.load(m_assetPath);
        if (!bytes) {
            m_loadError =
                QStringLiteral("Failed to load document: %1 is not among the app's assets").arg(m_assetPath);
        } else {
            // Stateless decoding treats a character cut off at the end of the data as an error;
            // otherwise the decoder would keep it and wait for more bytes.
            QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
            const QString text = utf8.decode(*bytes);
            if (utf8.hasError()) {
                m_loadError =
                    QStringLiteral("Failed to load document: %1 is not UTF-8 text").arg(m_assetPath);
            } else {
                m_content = text;
            }
        }
        refresh();
    });
}

void DesktopPolicyViewerDialog::refresh() {
    m_spinner->setVisible(isLoading());
    // Compared with the text still on the label, so it must come before setText() below. A
    // repeated refresh() does not announce the same error twice, but Retry empties the label
    // first, so a second identical failure is announced again.
    const bool newError = m_loadError && *m_loadError != m_errorText->text();
    m_errorBox->setVisible(m_loadError.has_value());
    m_errorText->setText(m_loadError.value_or(QString()));
    // Announced only after the label is shown and holds the new text.
    if (newError) {
        announceAlert(m_errorText);
    }
    m_document->setVisible(m_content.has_value());
    if (m_content) {
        m_document->setDocument(*m_content);
        // The document takes the keys from the start, unless the user has moved on to a button already.
        if (QWidget* focused = QApplication::focusWidget(); !focused || !isAncestorOf(focused)) {
            m_document->scrollArea()->setFocus(Qt::OtherFocusReason);
        }
    }
}

QCoro::Task<> DesktopPolicyViewerDialog::show(QWidget* context, const AssetBundle& assets, QString assetPath,
                                              QString title) {
    auto* dialog = new DesktopPolicyViewerDialog(assets, std::move(assetPath), std::move(title));
    LayerOptions options;
    // The same 680 pixels as the dialog's own maximum width, so the two have to change together.
    options.maxWidth = 680;
    options.minWidth = 320;
    options.margin = 40;
    OverlayLayer* layer = OverlayHost::of(context)->push(dialog, options);
    // Either close button emits closeRequested, which answers the layer and lets this coroutine go
    // on. The answer is captured by value, because the reference is good only during this
    // callback, and its result is not used.
    co_await awaitLayer(layer, false, [dialog](const LayerAnswer<bool>& answer) {
        QObject::connect(dialog, &DesktopPolicyViewerDialog::closeRequested, dialog,
                         [answer] { answer(true); });
    });
}

} // namespace vesko
