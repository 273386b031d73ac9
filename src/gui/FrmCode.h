#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace tarnel::gui {

// The technician code window: a masked box for the code, OK (the default button) and Cancel.
// The box is emptied whenever the window is hidden, so a typed code never waits there for the
// next person.
class FrmCode : public QDialog {
    Q_OBJECT
public:
    explicit FrmCode(QWidget* parent = nullptr);

    [[nodiscard]] QLineEdit* txtCode() const { return m_txtCode; }

signals:
    // cmdCodeOk: the code as typed. The window closes for good afterwards.
    void codeEntered(const QString& code);

protected:
    void hideEvent(QHideEvent* event) override;

private:
    void cmdCodeOkClick();

    QLineEdit* m_txtCode = nullptr;
    QPushButton* m_cmdCodeOk = nullptr;
    QPushButton* m_cmdCancelCode = nullptr;
};

}  // namespace tarnel::gui
