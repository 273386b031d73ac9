/*
 * Implements the built-in help window. The constructor reads every HTML page under the :/help
 * resource and fills two parallel vectors, m_urls and m_pages, which share their index with the
 * rows of the contents list. Typing in the search box runs searchHelp over m_pages and lists each
 * hit as two rows tagged with that page index. Opening a hit loads the page and highlights the
 * words searched for. The contents list and the browser follow each other in both directions.
 */
#include "HelpWindow.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScreen>
#include <QSplitter>
#include <QTextBrowser>
#include <QTextDocument>
#include <QVBoxLayout>

namespace tarnel::gui {

namespace {

// kUrlRole tags the contents rows and kPageRole tags the result rows. The "Nothing found" row has
// no kPageRole, so openHit ignores it.
constexpr int kUrlRole = Qt::UserRole;
constexpr int kPageRole = Qt::UserRole + 1;

// Returns an empty string when the resource cannot be opened, so a missing page or stylesheet
// shows as empty content.
QString htmlOf(const QString& resource) {
    QFile file(resource);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll());
}

}  // namespace

HelpWindow::HelpWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("frmHelp"));
    setWindowTitle(QStringLiteral("Tarnel Help"));

    m_txtSearch = new QLineEdit;
    m_txtSearch->setObjectName(QStringLiteral("txtSearch"));
    m_txtSearch->setPlaceholderText(QStringLiteral("Search the help"));
    m_txtSearch->setClearButtonEnabled(true);
    m_lstContents = new QListWidget;
    m_lstContents->setObjectName(QStringLiteral("lstContents"));
    m_lstContents->setWordWrap(true);
    m_lstContents->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_lstResults = new QListWidget;
    m_lstResults->setObjectName(QStringLiteral("lstResults"));
    m_lstResults->setWordWrap(true);
    m_lstResults->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_lstResults->setSpacing(1);
    m_lstResults->hide();
    m_txtHelp = new QTextBrowser;
    m_txtHelp->setObjectName(QStringLiteral("txtHelp"));
    m_txtHelp->setOpenExternalLinks(false);
    m_txtHelp->setOpenLinks(true);
    // The stylesheet is set as the document's default before any page loads, so every page takes
    // it.
    m_txtHelp->document()->setDefaultStyleSheet(htmlOf(QStringLiteral(":/help/style.css")));

    // The pages are the help resource's HTML files in the order of their names; each title
    // comes from the page itself.
    const QDir dir(QStringLiteral(":/help"));
    for (const QString& name : dir.entryList({QStringLiteral("*.html")}, QDir::Files, QDir::Name)) {
        // A separate document parses each page only to get its title and its plain text for the
        // search.
        QTextDocument doc;
        doc.setHtml(htmlOf(dir.filePath(name)));
        QString title = doc.metaInformation(QTextDocument::DocumentTitle);
        if (title.isEmpty()) title = name;
        const QUrl url(QStringLiteral("qrc:/help/") + name);
        // m_urls[i] and m_pages[i] describe the same page as contents row i. A hit's page index is
        // used for both vectors.
        m_urls.push_back(url);
        m_pages.push_back({title.toStdString(), doc.toPlainText().toStdString()});
        auto* item = new QListWidgetItem(title, m_lstContents);
        item->setData(kUrlRole, url);
    }

    auto* contentsLabel = new QLabel(QStringLiteral("Contents"));
    contentsLabel->setStyleSheet(QStringLiteral("QLabel { font-weight: bold; }"));
    auto* side = new QWidget;
    auto* sideLayout = new QVBoxLayout(side);
    sideLayout->setContentsMargins(0, 0, 0, 0);
    sideLayout->addWidget(m_txtSearch);
    sideLayout->addWidget(m_lstResults, 1);
    sideLayout->addWidget(contentsLabel);
    sideLayout->addWidget(m_lstContents, 2);

    auto* splitter = new QSplitter;
    splitter->addWidget(side);
    splitter->addWidget(m_txtHelp);
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({300, 660});
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(splitter);

    connect(m_lstContents, &QListWidget::currentRowChanged, this, [this](int row) {
        // The row is -1 when the list has no current row. The source check avoids reloading a page
        // that is already shown.
        if (row >= 0 && m_txtHelp->source() != m_urls[std::size_t(row)])
            m_txtHelp->setSource(m_urls[std::size_t(row)]);
    });
    connect(m_txtHelp, &QTextBrowser::sourceChanged, this, [this](const QUrl& url) {
        for (std::size_t i = 0; i < m_urls.size(); ++i) {
            // Only the paths are compared, so a link to an anchor inside a page still marks that
            // page. The blocker stops the row change from calling setSource again.
            if (m_urls[i].path() == url.path() && m_lstContents->currentRow() != int(i)) {
                const QSignalBlocker block(m_lstContents);
                m_lstContents->setCurrentRow(int(i));
            }
        }
    });
    connect(m_txtSearch, &QLineEdit::textChanged, this, &HelpWindow::search);
    connect(m_txtSearch, &QLineEdit::returnPressed, this, [this] {
        // Row 0 is the title row of the first hit, so Enter opens the best listed page.
        if (m_lstResults->count() > 0) openHit(0);
    });
    connect(m_lstResults, &QListWidget::itemActivated, this,
            [this](QListWidgetItem* item) { openHit(m_lstResults->row(item)); });
    connect(m_lstResults, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { openHit(m_lstResults->row(item)); });

    resize(980, 700);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    // Called after the loop, so the first page is shown if any pages were found.
    showPage();
}

void HelpWindow::showPage(const QUrl& page) {
    // With no help pages, the browser stays empty.
    if (m_urls.empty()) return;
    m_txtHelp->setSource(page.isEmpty() ? m_urls.front() : page);
}

void HelpWindow::search(const QString& text) {
    m_lstResults->clear();
    const auto hits = tarnel::searchHelp(m_pages, text.toStdString());
    // Each page found is a title line and a line of the text around the first match.
    for (const auto& hit : hits) {
        auto* title = new QListWidgetItem(QString::fromStdString(m_pages[hit.page].title));
        QFont bold = title->font();
        bold.setBold(true);
        title->setFont(bold);
        title->setBackground(QColor(0xe4, 0xee, 0xf2));
        // Both rows of a hit carry the page index, so clicking the title or the excerpt opens the
        // same page.
        title->setData(kPageRole, int(hit.page));
        m_lstResults->addItem(title);
        auto* excerpt = new QListWidgetItem(QString::fromStdString(hit.excerpt));
        excerpt->setForeground(QColor(0x50, 0x50, 0x50));
        excerpt->setData(kPageRole, int(hit.page));
        m_lstResults->addItem(excerpt);
    }
    // The message is added only for non-blank text that has no hits. It is an item without a page
    // index.
    if (!text.trimmed().isEmpty() && hits.empty())
        new QListWidgetItem(QStringLiteral("Nothing found for \"%1\".").arg(text.trimmed()),
                            m_lstResults);
    // Blank or whitespace-only text hides the results and leaves only the contents list.
    m_lstResults->setVisible(!text.trimmed().isEmpty());
}

void HelpWindow::openHit(int row) {
    QListWidgetItem* item = m_lstResults->item(row);
    // Ignores rows that are out of range and the "Nothing found" row.
    if (!item || !item->data(kPageRole).isValid()) return;
    m_lstResults->setCurrentRow(row);
    // The page is loaded before markWords runs, so the marks apply to the page just shown.
    m_txtHelp->setSource(m_urls[std::size_t(item->data(kPageRole).toInt())]);
    markWords(m_txtSearch->text());
}

// Every occurrence of the words searched for is marked, and the first one is brought into view.
void HelpWindow::markWords(const QString& text) {
    QList<QTextEdit::ExtraSelection> marks;
    QTextCursor first;
    // QTextDocument::find with no flags ignores case, so "Port" also marks "port".
    for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        QTextCursor at = m_txtHelp->document()->find(word);
        while (!at.isNull()) {
            QTextEdit::ExtraSelection mark;
            mark.cursor = at;
            mark.format.setBackground(QColor(0xff, 0xe0, 0x66));
            marks.append(mark);
            // The first mark is kept across all the words. For the text "port speed", with "speed"
            // at 40 and "port" at 120, the view scrolls to 40.
            if (first.isNull() || at.position() < first.position()) first = at;
            // Searching again from the last match moves past it, so each occurrence is marked
            // once.
            at = m_txtHelp->document()->find(word, at);
        }
    }
    // Replaces the earlier marks. With no words, this clears them.
    m_txtHelp->setExtraSelections(marks);
    if (!first.isNull()) {
        m_txtHelp->setTextCursor(first);
        m_txtHelp->ensureCursorVisible();
    }
}

}  // namespace tarnel::gui
