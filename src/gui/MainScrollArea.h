#pragma once

#include <QAbstractScrollArea>
#include <QPointer>

class QPushButton;

namespace tarnel::gui {

// The main window's client area: the content keeps the size it is laid out for and moves by
// whole scroll units of 600 twips; a corner button between the two bars jumps to the far
// corner. The window snaps its size to the same units through its size-increment hints.
class MainScrollArea : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit MainScrollArea(QWidget* content, QWidget* parent = nullptr);

    [[nodiscard]] QWidget* content() const { return m_content; }
    // A column the window shows beside this area: the width the window is laid out for is
    // shared with it, so the area's own design width is what the column leaves.
    void setBeside(QWidget* column);
    [[nodiscard]] QPushButton* cornerButton() const { return m_cmdCorner; }
    // One scroll unit on the screen.
    [[nodiscard]] static int stepPixels();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void updateBars();
    void placeContent();
    void snapWindow();
    void cmdCornerClick();
    [[nodiscard]] QSize designSize() const;
    // Brings a control that takes the keyboard focus into view, in whole scroll units.
    void showFocused(QWidget* focused);

    QPointer<QWidget> m_content;
    QPointer<QWidget> m_beside;
    QPushButton* m_cmdCorner = nullptr;
    bool m_updating = false;
};

}  // namespace tarnel::gui
