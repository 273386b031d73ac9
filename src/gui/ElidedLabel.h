#pragma once

#include <QLabel>

namespace tarnel::gui {

// A one-line label for a path: keeps the whole text (text() and the tool tip) but draws it
// elided in the middle to the width it is given, so a long path never widens the layout.
class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(QWidget* parent = nullptr);

    // Sets the text and the tool tip that shows it whole.
    void setFullText(const QString& text);
    [[nodiscard]] QString shownText() const;

    [[nodiscard]] QSize minimumSizeHint() const override;
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace tarnel::gui
