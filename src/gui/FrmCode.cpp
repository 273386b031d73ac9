/*
 * Builds a small non-modal, fixed-size window for typing a code, with a masked box, OK and Cancel.
 * OK copies the text, empties the box, sends the copy out through codeEntered, then closes the
 * window and schedules its deletion. Cancel only hides the window, so the same object and its
 * connections stay in place for the next showing. hideEvent empties the box on every hide,
 * whatever caused it.
 */
#include "FrmCode.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace tarnel::gui {

FrmCode::FrmCode(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmCode"));
    setWindowTitle(QStringLiteral("Tarnel  Tech ID"));
    setModal(false);
    // A small fixed window: a title and a close button, nothing to minimise or maximise.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);

    auto* v = new QVBoxLayout(this);
    auto* prompt = new QLabel(QStringLiteral("Enter Code"));
    prompt->setObjectName(QStringLiteral("lblCode"));
    v->addWidget(prompt);
    m_txtCode = new QLineEdit;
    m_txtCode->setObjectName(QStringLiteral("txtCode"));
    m_txtCode->setEchoMode(QLineEdit::Password);
    // Every typed character shows as "*".
    m_txtCode->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
    m_txtCode->setMinimumWidth(220);
    prompt->setBuddy(m_txtCode);
    v->addWidget(m_txtCode);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cmdCodeOk = new QPushButton(QStringLiteral("&OK"));
    m_cmdCodeOk->setObjectName(QStringLiteral("cmdCodeOk"));
    // OK is the default button, so Enter in the box presses it.
    m_cmdCodeOk->setDefault(true);
    m_cmdCancelCode = new QPushButton(QStringLiteral("&Cancel"));
    m_cmdCancelCode->setObjectName(QStringLiteral("cmdCancelCode"));
    // Without this, Cancel would become the default button whenever it has the focus, and Enter
    // would then cancel instead of confirming.
    m_cmdCancelCode->setAutoDefault(false);
    buttons->addWidget(m_cmdCodeOk);
    buttons->addWidget(m_cmdCancelCode);
    v->addLayout(buttons);
    // The window takes its layout's size hint as its fixed size, so the technician cannot resize
    // it.
    v->setSizeConstraint(QLayout::SetFixedSize);

    connect(m_cmdCodeOk, &QPushButton::clicked, this, &FrmCode::cmdCodeOkClick);
    connect(m_cmdCancelCode, &QPushButton::clicked, this, &QWidget::hide);

    // Centred on the screen when it is created.
    adjustSize();
    // With no parent the primary screen is used; if there is no screen at all, the window stays
    // where Qt puts it.
    if (const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void FrmCode::cmdCodeOkClick() {
    const QString code = m_txtCode->text();
    // The box is emptied before the signal is sent, so from here on the code exists only in the
    // local copy handed to the slots.
    m_txtCode->clear();
    emit codeEntered(code);
    close();
    // The object is freed only once control returns to the event loop, so the emit and close above
    // still run on a live object.
    deleteLater();
}

// This runs for Cancel, the title-bar close button and the close() after OK alike, so each path
// leaves the box empty.
void FrmCode::hideEvent(QHideEvent* event) {
    m_txtCode->clear();
    QDialog::hideEvent(event);
}

}  // namespace tarnel::gui
