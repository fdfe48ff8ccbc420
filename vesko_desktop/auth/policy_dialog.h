#pragma once

#include <QString>
#include <QWidget>
#include <optional>
#include <qcoro/qcorotask.h>
#include <utility>
#include <vector>

class QLabel;
class QScrollArea;

namespace vesko {

class AssetBundle;
class Spinner;
class TextLabel;

// The legal documents ship as small HTML files; the viewer picks out titles, the metadata line, section
// headings, list items, paragraphs and bold runs with fixed patterns rather than rendering HTML.

// Tags removed, the few entities the documents use decoded, white space trimmed at both ends.
QString cleanText(const QString& html);

struct PolicySpan {
    QString text;
    bool bold = false;
};

// The rich text of a paragraph or list item: plain runs and <strong> runs, spaces around bold runs kept.
std::vector<PolicySpan> parseSpans(const QString& html);

enum class PolicyBlockKind { title, metadata, heading, listItem, paragraph };

struct PolicyBlock {
    PolicyBlockKind kind;
    QString text;                  // the cleaned text (titles, metadata, headings)
    std::vector<PolicySpan> spans; // list items and paragraphs
};

// The document's blocks in order; empty when it has none, in which case it is shown whole as
// cleanText of the document.
std::vector<PolicyBlock> policyBlocks(const QString& html);

// The document laid out as styled text in a column that scrolls, its scroll bar always visible.
class PolicyDocumentContent : public QWidget {
    Q_OBJECT

public:
    explicit PolicyDocumentContent(QWidget* parent = nullptr);

    void setDocument(const QString& html);
    QScrollArea* scrollArea() const { return m_scroll; }

private:
    void rebuild();
    void recolor();

    QString m_html;
    QScrollArea* m_scroll;
    QWidget* m_column = nullptr;
    // The paragraphs and list items of the column, with the runs their rich text is made from.
    std::vector<std::pair<QLabel*, std::vector<PolicySpan>>> m_paragraphs;
};

// A legal document in a modal dialog over the window: header with the title and a close button, the
// document (a spinner while it loads, the error with "Retry" when it fails), and a footer.
//
// Reached by objectName: "policyDialog", "policyClose" (the header's icon button), "policyFooterClose",
// "policyRetry", "policySpinner", "policyError", "policyContent".
class DesktopPolicyViewerDialog : public QWidget {
    Q_OBJECT

public:
    DesktopPolicyViewerDialog(const AssetBundle& assets, QString assetPath, QString title,
                              QWidget* parent = nullptr);

    // Opens the dialog over the context's window; completes when it closes by either close control,
    // Escape or a click outside it.
    static QCoro::Task<> show(QWidget* context, const AssetBundle& assets, QString assetPath, QString title);

    // As large as the window allows, up to 680 × 740; the document scrolls inside.
    QSize sizeHint() const override { return {680, 740}; }
    bool hasHeightForWidth() const override { return false; }

    bool isLoading() const { return !m_content && !m_loadError; }
    const std::optional<QString>& loadError() const { return m_loadError; }

signals:
    void closeRequested();

private:
    // Reads the asset on the next turn of the event loop, so the spinner shows first.
    void loadPolicy();
    void refresh();

    const AssetBundle& m_assets;
    QString m_assetPath;
    std::optional<QString> m_content;
    std::optional<QString> m_loadError;
    Spinner* m_spinner;
    QWidget* m_errorBox;
    TextLabel* m_errorText;
    PolicyDocumentContent* m_document;
};

} // namespace vesko
