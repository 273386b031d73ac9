#pragma once

#include <QLabel>
#include <QString>
#include <QTimer>
#include <functional>
#include <map>

#include "ui/Control.h"

namespace tarnel {
class Tool;
class MainModel;
}  // namespace tarnel

namespace tarnel::gui {

// The line beside UPDATE FIRMWARE that says why it is disabled, and the marks on the rows of
// the software panel and status window that differ.
class UpdateGateView : public QLabel {
    Q_OBJECT
public:
    explicit UpdateGateView(QWidget* parent = nullptr);

    // controlOf finds the window's widget of a control.
    void attach(const tarnel::Tool& tool, const tarnel::MainModel& model,
                std::function<QWidget*(tarnel::Ctl)> controlOf);
    // Reads the gate now; a timer does so several times a second.
    void refresh();

private:
    void mark(tarnel::Ctl c, bool differs, const QString& why);

    const tarnel::Tool* m_tool = nullptr;
    const tarnel::MainModel* m_model = nullptr;
    std::function<QWidget*(tarnel::Ctl)> m_controlOf;
    // The looks of the rows before they were marked.
    std::map<tarnel::Ctl, QString> m_plainStyle;
    QTimer m_refresh;
};

}  // namespace tarnel::gui
