#pragma once

#include <QObject>
#include <QPointer>
#include <string>
#include <vector>

#include "build/BatchRunner.h"
#include "build/PartImageBuild.h"

class QProcess;

namespace tarnel::gui {

// Runs a build's batch file as a process of its own and reports its end to the build. Only the
// process started last is reported; one the technician gave up on runs on unheard.
class BatchProcess : public QObject, public tarnel::BatchRunner {
    Q_OBJECT
public:
    BatchProcess(tarnel::PartImageBuild& build, QObject* parent = nullptr);

    std::optional<std::string> start(const std::vector<std::string>& command,
                                     const std::filesystem::path& workingDirectory) override;
    [[nodiscard]] bool running() const override;

    // The runner when Tarnel.ini names none: a terminal window where there is a display and
    // xterm, which stays until the batch ends; otherwise sh.
    [[nodiscard]] static std::vector<std::string> defaultRunner();

private:
    tarnel::PartImageBuild& m_build;
    QPointer<QProcess> m_current;
};

}  // namespace tarnel::gui
