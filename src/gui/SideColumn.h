#pragma once

#include <QDockWidget>

class QScrollArea;

namespace tarnel::gui {

// The main window's left column, beside the scrolled configuration side: the panels above
// scroll within the column, and the update area below them (the button, the activity line and
// the progress bar) stays in view at any window height. At large sizes the column takes a
// share of the window's width.
class SideColumn : public QDockWidget {
    Q_OBJECT
public:
    SideColumn(QWidget* scrolled, QWidget* pinned, QWidget* parent = nullptr);

    [[nodiscard]] QScrollArea* scrollArea() const { return m_scroll; }
    // The column's width for a window this wide.
    [[nodiscard]] static int widthFor(int windowWidth);

    static constexpr int kMinWidthPx = 340;
    static constexpr int kMaxWidthPx = 520;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The panels' area is never taller than the panels.
    void fitScroll();

    QScrollArea* m_scroll = nullptr;
};

}  // namespace tarnel::gui
