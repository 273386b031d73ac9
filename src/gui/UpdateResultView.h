#pragma once

#include <QElapsedTimer>
#include <QLabel>
#include <QObject>
#include <QProgressBar>
#include <QTimer>

#include "SteadyClock.h"
#include "update/UpdateTimeline.h"

namespace tarnel {
class Tool;
}

namespace tarnel::gui {

// How the update ends and how long it takes: the progress bar's colour, the elapsed and
// remaining time, the device checksum set against the file's, and the versions on success.
class UpdateResultView : public QObject, private tarnel::SteadyClock {
    Q_OBJECT
public:
    explicit UpdateResultView(QObject* parent = nullptr);

    // The labels the window places: the time under the bar, the file's checksum beside the
    // device's, the result line below them.
    [[nodiscard]] QLabel* timeLine() const { return m_time; }
    [[nodiscard]] QLabel* checksumFile() const { return m_checksum; }
    [[nodiscard]] QLabel* resultLine() const { return m_result; }

    void attach(const tarnel::Tool& tool, QProgressBar* bar);
    // Reads the update's state now; a timer does so several times a second.
    void refresh();

private:
    [[nodiscard]] std::chrono::milliseconds now() const override;
    void styleBar(const char* look);

    const tarnel::Tool* m_tool = nullptr;
    QProgressBar* m_bar = nullptr;
    QLabel* m_time = nullptr;
    QLabel* m_checksum = nullptr;
    QLabel* m_result = nullptr;
    QElapsedTimer m_clock;
    tarnel::UpdateTimeline m_timeline;
    QTimer m_refresh;
};

}  // namespace tarnel::gui
