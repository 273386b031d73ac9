#pragma once

#include <QUrl>
#include <QWidget>
#include <vector>

#include "help/HelpSearch.h"

class QLineEdit;
class QListWidget;
class QTextBrowser;

namespace tarnel::gui {

// The help built into the program: its pages in a contents list, a full-text search, and the
// page shown in a browser.
class HelpWindow : public QWidget {
    Q_OBJECT
public:
    explicit HelpWindow(QWidget* parent = nullptr);

    // Shows a page ("qrc:/help/...html"), or the first one for an empty URL.
    void showPage(const QUrl& page = {});
    // Lists the pages that hold every word typed.
    void search(const QString& text);

    [[nodiscard]] QTextBrowser* browser() const { return m_txtHelp; }

private:
    void openHit(int row);
    void markWords(const QString& text);

    std::vector<QUrl> m_urls;
    std::vector<tarnel::HelpPage> m_pages;
    QLineEdit* m_txtSearch = nullptr;
    QListWidget* m_lstContents = nullptr;
    QListWidget* m_lstResults = nullptr;
    QTextBrowser* m_txtHelp = nullptr;
};

}  // namespace tarnel::gui
