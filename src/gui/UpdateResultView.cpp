/*
 * Turns the tool's update state into the progress bar's colour and three labels: the elapsed time,
 * the file checksum set against the device's, and the result line. attach starts a 200 ms timer.
 * Each refresh reads the state, feeds it to the timeline and sets each label, hiding a label whose
 * text is empty. The view serves as the timeline's clock: its now() reads a timer started when the
 * view is built.
 */
#include "UpdateResultView.h"

#include "Tool.h"
#include "update/UpdateResult.h"

namespace tarnel::gui {

namespace {

constexpr int kRefreshMs = 200;

QLabel* newLabel(const char* name) {
    auto* l = new QLabel;
    l->setObjectName(QString::fromLatin1(name));
    l->hide();
    return l;
}

// Sets the text only when it has changed, and shows the label only while it has any text.
void show(QLabel* l, const QString& text) {
    if (l->text() != text) l->setText(text);
    l->setVisible(!text.isEmpty());
}

}  // namespace

UpdateResultView::UpdateResultView(QObject* parent)
    : QObject(parent),
      m_time(newLabel("lblUpdateTime")),
      m_checksum(newLabel("lblChecksumFile")),
      m_result(newLabel("lblUpdateResult")),
      m_timeline(*this) {
    m_clock.start();
    m_time->setStyleSheet(QStringLiteral("color:#444;"));
    m_result->setStyleSheet(QStringLiteral("color:#008000; font-weight:bold;"));
    m_result->setWordWrap(true);
    // Beside the device's checksum in a narrow column: the verdict wraps rather than hides.
    m_checksum->setWordWrap(true);
}

std::chrono::milliseconds UpdateResultView::now() const {
    return std::chrono::milliseconds(m_clock.elapsed());
}

void UpdateResultView::attach(const tarnel::Tool& tool, QProgressBar* bar) {
    m_tool = &tool;
    m_bar = bar;
    styleBar("normal");
    connect(&m_refresh, &QTimer::timeout, this, &UpdateResultView::refresh);
    m_refresh.start(kRefreshMs);
    refresh();
}

void UpdateResultView::styleBar(const char* look) {
    static const struct {
        const char* name;
        const char* chunk;
    } kLooks[] = {{"normal", "#3b78c4"}, {"succeeded", "#2e8b57"}, {"failed", "#c62828"}};
    // A look that is not in the table keeps the normal colour.
    const char* chunk = kLooks[0].chunk;
    for (const auto& l : kLooks)
        if (qstrcmp(l.name, look) == 0) chunk = l.chunk;
    // The look's name is kept on the bar so that refresh can tell whether the colour must change.
    m_bar->setProperty("look", QString::fromLatin1(look));
    m_bar->setStyleSheet(
        QStringLiteral("QProgressBar { border:1px solid #8a8a8a; border-radius:3px; "
                       "background:#f4f4f4; text-align:center; min-height:18px; } "
                       "QProgressBar::chunk { background:%1; }")
            .arg(QLatin1String(chunk)));
}

void UpdateResultView::refresh() {
    if (!m_tool) return;
    const tarnel::ToolState& state = m_tool->state();
    m_timeline.observe(state);
    show(m_time, QString::fromStdString(m_timeline.text()));

    const char* look = "normal";
    switch (tarnel::progressLook(state)) {
        case tarnel::ProgressLook::Succeeded:
            look = "succeeded";
            break;
        case tarnel::ProgressLook::Failed:
            look = "failed";
            break;
        case tarnel::ProgressLook::Normal:
            break;
    }
    // Restyles only when the look changes, rather than at every poll.
    if (m_bar->property("look").toString() != QLatin1String(look)) styleBar(look);

    const auto compared = tarnel::checksumComparison(state);
    show(m_checksum,
         compared ? QStringLiteral("- %1 %2").arg(
                        QString::fromStdString(compared->fileText),
                        compared->matches ? QStringLiteral("(match)") : QStringLiteral("(differs)"))
                  : QString());
    // Red and bold only for a mismatch; a match, or no comparison, stays green.
    const QString checksumStyle = compared && !compared->matches
                                      ? QStringLiteral("color:#b00000; font-weight:bold;")
                                      : QStringLiteral("color:#1f7a3f;");
    if (m_checksum->styleSheet() != checksumStyle) m_checksum->setStyleSheet(checksumStyle);
    const auto result = tarnel::updateResultLine(state);
    // The result line appears only when updateResultLine returns a value.
    show(m_result, result ? QString::fromStdString(result->text) : QString());
}

}  // namespace tarnel::gui
