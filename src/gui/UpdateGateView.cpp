/*
 * Polls the update gate ten times a second and, while the update button is disabled, shows the
 * gate's refusal text and marks the rows the refusal names as differing. attach first records each
 * markable row's own style sheet. A mark then adds the highlight to that style, and removing the
 * mark restores it exactly.
 */
#include "UpdateGateView.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "Tool.h"
#include "device/UpdateGate.h"

namespace tarnel::gui {

using tarnel::Ctl;

namespace {

constexpr int kRefreshMs = 100;

// Every row a refusal may mark.
constexpr Ctl kMarkable[] = {Ctl::Label7_1, Ctl::Label6_0, Ctl::Label6_4, Ctl::Label10};

const QString kDifferStyle = QStringLiteral(
    "background:#fde2e2; color:#b00000; font-weight:bold; border:1px solid #d06060; "
    "border-radius:3px; padding:0 3px;");

}  // namespace

UpdateGateView::UpdateGateView(QWidget* parent) : QLabel(parent) {
    setObjectName(QStringLiteral("lblUpdateReason"));
    setWordWrap(true);
    setStyleSheet(QStringLiteral("color:#b00000;"));
    hide();
}

void UpdateGateView::attach(const tarnel::Tool& tool, const tarnel::MainModel& model,
                            std::function<QWidget*(Ctl)> controlOf) {
    m_tool = &tool;
    m_model = &model;
    m_controlOf = std::move(controlOf);
    for (Ctl c : kMarkable)
        if (QWidget* w = m_controlOf(c)) m_plainStyle[c] = w->styleSheet();
    connect(&m_refresh, &QTimer::timeout, this, &UpdateGateView::refresh);
    m_refresh.start(kRefreshMs);
    refresh();
}

void UpdateGateView::refresh() {
    if (!m_tool) return;
    // Told only while the button is disabled: the button follows the gate at the next poll.
    std::optional<tarnel::UpdateRefusal> refusal;
    // With the button enabled, the refusal stays empty, which hides the line and clears every
    // mark.
    if (!m_model->enabled(Ctl::cmdFlashRqt)) refusal = tarnel::updateRefusalOf(m_tool->state());
    const QString why = refusal ? QString::fromStdString(refusal->text) : QString();
    if (text() != why) setText(why);
    // A running update is no fault of the technician's.
    const bool running = refusal && refusal->reason == tarnel::UpdateRefusal::Reason::Running;
    const QString style =
        running ? QStringLiteral("color:#555;") : QStringLiteral("color:#b00000;");
    if (styleSheet() != style) setStyleSheet(style);
    setVisible(!why.isEmpty());
    for (Ctl c : kMarkable) {
        const bool differs =
            refusal && std::find(refusal->differingRows.begin(), refusal->differingRows.end(), c) !=
                           refusal->differingRows.end();
        // Every markable row is passed, so a row the refusal no longer names loses its mark.
        mark(c, differs, why);
    }
}

void UpdateGateView::mark(Ctl c, bool differs, const QString& why) {
    QWidget* w = m_controlOf(c);
    if (!w) return;
    const QString tip = differs ? why : QString();
    if (w->toolTip() != tip) w->setToolTip(tip);
    // The widget's differs property remembers the current mark, so the style sheet is rewritten
    // only when the mark changes, not at each poll.
    if (w->property("differs").toBool() == differs) return;
    w->setProperty("differs", differs);
    w->setStyleSheet(differs ? m_plainStyle[c] + kDifferStyle : m_plainStyle[c]);
}

}  // namespace tarnel::gui
