/*
 * Builds a fixed-layout about dialog from a logo, a title, the build's version text and a
 * description, with an OK button that closes it and a System Info button. System Info looks up an
 * external program through a registry reader and starts it detached, or shows a message when none
 * can be started. The dialog deletes itself when closed, so a caller must not use its pointer
 * afterwards.
 */
#include "FrmAbout.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "BuildInfo.h"
#include "ShellMessage.h"

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace tarnel::gui {

namespace {

QLabel* named(const char* name, const QString& text = {}) {
    auto* l = new QLabel(text);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

}  // namespace

FrmAbout::FrmAbout(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("About Tarnel"));
    setAttribute(Qt::WA_DeleteOnClose);

    auto* picIcon = named("picIcon");
    picIcon->setPixmap(QPixmap(QStringLiteral(":/images/tarnel-logo.png")));
    picIcon->setAlignment(Qt::AlignTop | Qt::AlignHCenter);

    auto* lblTitle = named("lblTitle", QStringLiteral("Tarnel"));
    QFont titleFont = lblTitle->font();
    // The title is set at twice the label's point size, for example 9 pt becomes 18 pt; the
    // version line uses 1.2 times.
    titleFont.setPointSizeF(titleFont.pointSizeF() * 2.0);
    titleFont.setBold(true);
    lblTitle->setFont(titleFont);
    auto* lblVersion = named("lblVersion", QStringLiteral("Version ") +
                                               QString::fromLatin1(tarnel::build::kVersionText));
    QFont versionFont = lblVersion->font();
    versionFont.setPointSizeF(versionFont.pointSizeF() * 1.2);
    lblVersion->setFont(versionFont);
    auto* lblDescription =
        named("lblDescription",
              QStringLiteral("Service tool for ORIBEL and SALDON banknote validators."));
    lblDescription->setWordWrap(true);

    auto* texts = new QVBoxLayout;
    texts->addWidget(lblTitle);
    texts->addWidget(lblVersion);
    texts->addSpacing(10);
    texts->addWidget(lblDescription);
    texts->addStretch(1);

    auto* top = new QHBoxLayout;
    top->addWidget(picIcon, 0, Qt::AlignTop);
    top->addSpacing(16);
    top->addLayout(texts, 1);

    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);

    auto* cmdExit = new QPushButton(QStringLiteral("&OK"));
    cmdExit->setObjectName(QStringLiteral("cmdExit"));
    cmdExit->setDefault(true);
    // OK is the default button, so Enter closes the dialog; System Info is not auto-default, so
    // having the focus does not let it take Enter.
    connect(cmdExit, &QPushButton::clicked, this, &QWidget::close);
    auto* cmdInfo = new QPushButton(QStringLiteral("&System Info"));
    cmdInfo->setObjectName(QStringLiteral("cmdInfo"));
    cmdInfo->setAutoDefault(false);
    connect(cmdInfo, &QPushButton::clicked, this, &FrmAbout::cmdInfoClick);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(cmdExit);
    buttons->addWidget(cmdInfo);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addLayout(buttons);

    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(18, 18, 18, 14);
    v->addLayout(top);
    v->addSpacing(8);
    v->addWidget(line);
    v->addLayout(bottom);

    setMinimumWidth(440);
    v->setSizeConstraint(QLayout::SetFixedSize);
    // The layout is sized first, so rect() holds the final size before the dialog is centred on
    // the primary screen's available area; it is not moved when there is no screen.
    adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

// StartSysInfo: a program that will not start counts as no program.
void FrmAbout::cmdInfoClick() {
    // The path check accepts a candidate only when it names an existing regular file.
    const auto program = tarnel::systemInfoProgram(systemRegistry(), [](const auto& path) {
        return QFileInfo(QString::fromStdString(path.string())).isFile();
    });
    // startDetached leaves the program running on its own, independent of this dialog.
    if (program && QProcess::startDetached(QString::fromStdString(program->string()), {})) return;
    showToolMessage(this, tarnel::systemInfoUnavailable());
}

// On Windows, returns a reader for string values under HKEY_LOCAL_MACHINE; on other platforms, the
// reader returns nullopt for every key.
tarnel::RegistryReader FrmAbout::systemRegistry() {
#ifdef Q_OS_WIN
    return [](std::string_view key, std::string_view name) -> std::optional<std::string> {
        // Key and name arrive as UTF-8 and are converted to wide strings for the W registry API.
        const std::wstring wkey =
            QString::fromUtf8(key.data(), qsizetype(key.size())).toStdWString();
        const std::wstring wname =
            QString::fromUtf8(name.data(), qsizetype(name.size())).toStdWString();
        HKEY handle = nullptr;
        // The key is opened only for querying values; if it cannot be opened, no value is
        // returned.
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, wkey.c_str(), 0, KEY_QUERY_VALUE, &handle) !=
            ERROR_SUCCESS)
            return std::nullopt;
        std::optional<std::string> result;
        wchar_t buffer[1024] = {};
        DWORD type = 0;
        // One wchar_t is held back, so with 1024 characters at most 2046 bytes are read, and the
        // zero-filled last character always remains.
        DWORD bytes = sizeof(buffer) - sizeof(wchar_t);
        if (RegQueryValueExW(handle, wname.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(buffer),
                             &bytes) == ERROR_SUCCESS &&
            (type == REG_SZ || type == REG_EXPAND_SZ))
            result = QString::fromWCharArray(buffer, int(bytes / sizeof(wchar_t))).toStdString();
        // The key is closed whether or not the value was found.
        RegCloseKey(handle);
        return result;
    };
#else
    return [](std::string_view, std::string_view) -> std::optional<std::string> {
        return std::nullopt;
    };
#endif
}

}  // namespace tarnel::gui
