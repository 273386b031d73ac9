/*
 * Holds the state of every control in one array indexed by Ctl and tells the view, when one is
 * set, of each real change. Every setter compares before writing, so setting an unchanged value
 * sends nothing, and the view receives the control's whole state after the change. Without a view,
 * message boxes answer Ok. The name table must follow the order of Ctl, which the static_asserts
 * check by count and at a few points.
 */
#include "ui/MainModel.h"

#include <iterator>
#include <utility>

namespace tarnel {

namespace {

// In the order of Ctl: one name per control.
constexpr std::string_view kControlNames[] = {
    "cmdOpenHex",   "lblHexFile", "Label7_1",     "Label6_0",     "Label6_1",    "Label6_2",
    "Label6_3",     "lblHexChk",  "lblHexError",  "Label7_0",     "Label6_4",    "Label6_5",
    "Label6_6",     "Label6_7",   "Label6_8",     "Label10",      "Text4",       "cmdFlashRqt",
    "Label8",       "lblDisplay", "ProgressBar1", "lblDeviceChk", "Label4_0",    "cmdConfig",
    "cmdSend",      "cmdRefresh", "cmdCalibrate", "cmdApply",     "txtSerial",   "lblUploadStatus",
    "ProgressBar2", "mnuComSet",  "mnuSettings",  "cmdOribelHex", "cmdSaldonHex"};

constexpr std::string_view nameAt(Ctl c) {
    return kControlNames[static_cast<std::size_t>(c)];
}

static_assert(std::size(kControlNames) == kControlCount,
              "every control of Ctl needs its name, and no name may be left over");
// The count alone cannot catch two swapped names, so a few places are checked by name.
static_assert(nameAt(Ctl::cmdOpenHex) == "cmdOpenHex" && nameAt(Ctl::Label7_0) == "Label7_0" &&
                  nameAt(Ctl::lblDisplay) == "lblDisplay" &&
                  nameAt(Ctl::cmdConfig) == "cmdConfig" && nameAt(Ctl::mnuComSet) == "mnuComSet",
              "the names follow the order of Ctl");

}  // namespace

std::string_view controlName(Ctl c) {
    return nameAt(c);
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
    // The busy flag is tracked even without a view, so busyCursor() stays correct.
    if (m_view) m_view->setBusyCursor(busy);
}

MsgResult MainModel::messageBox(const MessageBoxSpec& box) {
    // With no view attached, the caller carries on as if OK had been pressed.
    return m_view ? m_view->messageBox(box) : MsgResult::Ok;
}

}  // namespace tarnel
