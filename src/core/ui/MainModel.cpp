#include "ui/MainModel.h"

#include <utility>

namespace tarnel {

std::string_view controlName(Ctl c) {
    static constexpr std::array<std::string_view, kControlCount> kNames = {
        "cmdOpenHex",   "lblHexFile",  "Label7_1",  "Label6_0",        "Label6_1",
        "Label6_2",     "Label6_3",    "lblHexChk", "Label7_0",        "Label6_4",
        "Label6_5",     "Label6_6",    "Label6_7",  "Label6_8",        "Label10",
        "Text4",        "cmdFlashRqt", "Label8",    "lblDisplay",      "ProgressBar1",
        "lblDeviceChk", "Label4_0",    "cmdConfig", "cmdSend",         "cmdRefresh",
        "cmdCalibrate", "cmdApply",    "txtSerial", "lblUploadStatus", "ProgressBar2",
        "mnuComSet"};
    return kNames[static_cast<std::size_t>(c)];
}

void MainModel::changed(Ctl c) {
    if (m_view) m_view->controlChanged(c, state(c));
}

void MainModel::setText(Ctl c, std::string text) {
    auto& s = m_states[index(c)];
    if (s.text == text) return;
    s.text = std::move(text);
    changed(c);
}

void MainModel::setEnabled(Ctl c, bool enabled) {
    auto& s = m_states[index(c)];
    if (s.enabled == enabled) return;
    s.enabled = enabled;
    changed(c);
}

void MainModel::setVisible(Ctl c, bool visible) {
    auto& s = m_states[index(c)];
    if (s.visible == visible) return;
    s.visible = visible;
    changed(c);
}

void MainModel::setForeColor(Ctl c, std::uint32_t color) {
    auto& s = m_states[index(c)];
    if (s.foreColor == color) return;
    s.foreColor = color;
    changed(c);
}

void MainModel::setValue(Ctl c, int value) {
    auto& s = m_states[index(c)];
    if (s.value == value) return;
    s.value = value;
    changed(c);
}

void MainModel::setBusyCursor(bool busy) {
    if (m_busy == busy) return;
    m_busy = busy;
    if (m_view) m_view->setBusyCursor(busy);
}

MsgResult MainModel::messageBox(const MessageBoxSpec& box) {
    return m_view ? m_view->messageBox(box) : MsgResult::Ok;
}

}  // namespace tarnel
