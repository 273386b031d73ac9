// The update's fault matrix, end to end: for each step of an update (programming mode, each
// erase, a data block, a SALDON page end, the bootstrap, the checksum request, the finish) and
// each fault of the device's reply (lost once, lost twice, corrupted, late by more than the
// step's guard, the device silent from that command on), tarnel-cli flash against tarnel-sim
// ends as the update's supervision says, no run hangs, and afterwards (a silent device switched
// off and on again) the same device takes the image.
//
// The rows run a few at a time, each with its own simulator (TARNEL_MATRIX_JOBS, default 4);
// every row is then checked as a test of its own. A row that did not end as expected runs once
// more (a busy machine can make an untouched reply miss its guard); the summary marks it and
// shows its first try. A run that hung is never run again.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "CliRun.h"
#include "SimProcess.h"

namespace {

const QString kOribel = QStringLiteral(TARNEL_SOURCE_DIR "/assets/samples/oribel-demo.hex");
const QString kSaldon = QStringLiteral(TARNEL_SOURCE_DIR "/assets/samples/saldon-demo.hex");

// No run of the demo images may take longer, whatever the fault.
constexpr int kRunLimitMs = 60000;

enum class Fault { LostOnce, LostTwice, Corrupted, Late, Silent };

// A command of the update: the Nth frame of its code, the guard that waits for its reply, and
// the guard of the command that its expiry sends.
struct Step {
    const char* name;
    const char* family;
    int code;
    int nth;
    int guardMs;
    int nextGuardMs;
};

// clang-format off
constexpr Step kSteps[] = {
    {"ProgrammingMode", "oribel", 0x11, 1, 1500, 1500},
    {"Erase1",          "oribel", 0x14, 1, 1500, 1500},
    {"Erase2",          "oribel", 0x14, 2, 1500, 1500},
    {"Erase3",          "oribel", 0x14, 3, 1500, 1500},
    {"Erase4",          "oribel", 0x14, 4, 1500, 1500},
    {"Erase5",          "oribel", 0x14, 5, 1500, 1500},
    {"Erase6",          "oribel", 0x14, 6, 1500, 1500},
    {"DataBlock",       "oribel", 0x12, 5,  500,  500},
    {"PageEnd",         "saldon", 0x16, 3, 2000, 2000},
    {"Bootstrap",       "oribel", 0x15, 1, 1500,  500},
    {"Checksum",        "oribel", 0x13, 1, 3000, 3000},
    {"Finish",          "oribel", 0x1F, 1, 1500, 1500},
};
// clang-format on

// A late reply arrives after its guard has expired and well before the next one does.
int lateMs(const Step& step) {
    return step.guardMs + std::min(500, step.nextGuardMs / 2);
}

// How a run must end: 0 and "Device Programmed Successfully", or 1 and the activity line.
struct Outcome {
    int exitCode;
    const char* display;
};

constexpr Outcome kProgrammed{0, "Device Programmed Successfully"};
constexpr Outcome kNotResponding{1, "Error: Device not responding"};
constexpr Outcome kProgramError{1, "Error: Chip Program Error"};
constexpr Outcome kChecksumError{1, "Error: Checksum Error"};
constexpr Outcome kFinishUnanswered{
    1, "Programming not confirmed: the validator did not acknowledge the finish command"};
constexpr Outcome kFinishRefused{
    1, "Programming not confirmed: the validator refused the finish command"};
constexpr Outcome kNoAnswerAfterFinish{1,
                                       "Programming not confirmed: the validator does not answer"};

// One row of the matrix.
struct Row {
    const Step* step;
    Fault fault;
    Outcome outcome;
    std::string display;  // the outcome's text with the erase block filled in
    // Updates that meet the fault: a command sent once per update loses its second reply in the
    // next update.
    int faultyRuns = 1;
};

std::string eraseError(int block) {
    return "Error: Chip Erase Error (Block " + std::to_string(block) + ")";
}

// The outcome of each fault at each step. A lost or refused reply repeats the step once; the
// programming-mode command and erase block 1 have their longer chain (the command again, then
// erase block 1 as if acknowledged, twice). A late reply is taken for the reply to the repeated
// command, and the update goes on one reply behind until the bootstrap or the checksum request
// sorts the replies out again. The bootstrap's reply is not waited for at all. The finish must
// be acknowledged for the update to count as confirmed.
Row rowFor(const Step& step, Fault fault) {
    const std::string name = step.name;
    Outcome outcome = kProgrammed;
    std::string display = kProgrammed.display;
    const auto give = [&](Outcome o, std::string text = {}) {
        outcome = o;
        display = text.empty() ? o.display : text;
    };
    const bool chain = name == "ProgrammingMode" || name == "Erase1";
    const bool erase = name.rfind("Erase", 0) == 0 && !chain;
    const bool lost = fault == Fault::LostTwice || fault == Fault::Silent;
    if (chain) {
        if (fault == Fault::Silent) give(kNotResponding);
    } else if (erase) {
        if (lost) give({1, ""}, eraseError(step.nth));
    } else if (name == "DataBlock" || name == "PageEnd") {
        if (lost) give(kProgramError);
    } else if (name == "Bootstrap") {
        // Silent from the bootstrap on: the first held-back block goes unanswered twice.
        if (fault == Fault::Silent) give(kProgramError);
    } else if (name == "Checksum") {
        if (lost) give(kChecksumError);
    } else if (name == "Finish") {
        if (fault == Fault::Corrupted) give(kFinishRefused);
        if (fault == Fault::LostOnce || fault == Fault::LostTwice || fault == Fault::Late)
            give(kFinishUnanswered);
        if (fault == Fault::Silent) give(kNoAnswerAfterFinish);
    }
    const int faultyRuns = name == "Finish" && fault == Fault::LostTwice ? 2 : 1;
    return {&step, fault, outcome, display, faultyRuns};
}

const char* faultName(Fault f) {
    switch (f) {
        case Fault::LostOnce:
            return "LostOnce";
        case Fault::LostTwice:
            return "LostTwice";
        case Fault::Corrupted:
            return "Corrupted";
        case Fault::Late:
            return "Late";
        case Fault::Silent:
            return "Silent";
    }
    return "?";
}

std::vector<Row> matrix() {
    std::vector<Row> rows;
    for (const Step& step : kSteps)
        for (Fault f :
             {Fault::LostOnce, Fault::LostTwice, Fault::Corrupted, Fault::Late, Fault::Silent})
            rows.push_back(rowFor(step, f));
    return rows;
}

std::string rowName(const Row& row) {
    return std::string(row.step->name) + "_" + faultName(row.fault);
}

QStringList faultOptions(const Row& row) {
    const QString at =
        QStringLiteral("0x%1:%2").arg(row.step->code, 2, 16, QChar('0')).arg(row.step->nth);
    switch (row.fault) {
        case Fault::LostOnce:
            return {"--drop-reply", at};
        case Fault::LostTwice:
            return {"--drop-reply", at + ":2"};
        case Fault::Corrupted:
            return {"--corrupt-reply", at};
        case Fault::Late:
            return {"--delay-reply", QString::number(lateMs(*row.step)) + ":" + at};
        case Fault::Silent:
            return {"--silent-after", at};
    }
    return {};
}

// What happened in a row: the faulty runs, and the run after them; for a row that fails, the
// frames the tool sent and received in its faulty runs and what the simulator logged.
struct RowResult {
    std::vector<CliRun> faulty;
    CliRun again;
    qint64 ms = 0;
    std::string trace;
    std::string simLog;
    // A row whose first try did not end as expected is run once more; this is what the first
    // try gave (exit codes and last lines).
    std::string firstTry;
};

bool hung(const RowResult& r) {
    return std::any_of(r.faulty.begin(), r.faulty.end(),
                       [](const CliRun& run) { return run.exitCode == -1; }) ||
           r.again.exitCode == -1;
}

// Whether a row's runs ended as the supervision says (the test below checks the same, with
// the details).
bool asExpected(const Row& row, const RowResult& r) {
    if (r.faulty.size() != static_cast<std::size_t>(row.faultyRuns)) return false;
    for (const CliRun& run : r.faulty) {
        if (run.exitCode != row.outcome.exitCode) return false;
        const std::string text = (row.outcome.exitCode == 0 ? run.out : run.err).toStdString();
        const std::size_t at = text.find(row.display);
        if (at == std::string::npos || (row.outcome.exitCode == 0 && at != 0)) return false;
    }
    return r.again.exitCode == 0;
}

// The last `lines` lines of a text.
std::string tail(const QString& text, int lines) {
    const QStringList all = text.split('\n');
    return all.mid(std::max(0, static_cast<int>(all.size()) - lines)).join('\n').toStdString();
}

// The first and the last `lines` lines of a text (the start of an update and where it ended).
std::string ends(const QString& text, int lines) {
    const QStringList all = text.split('\n');
    if (all.size() <= 2 * lines) return text.toStdString();
    return all.mid(0, lines).join('\n').toStdString() + "\n...\n" + tail(text, lines);
}

class Matrix {
public:
    static Matrix& instance() {
        static Matrix m;
        return m;
    }

    // Runs every row whose test will run, a few at a time; once.
    void runSelected() {
        std::call_once(m_once, [this] {
            std::vector<Row> wanted;
            const auto* suite = findSuite();
            for (const Row& row : matrix()) {
                if (suite == nullptr || selected(*suite, rowName(row))) wanted.push_back(row);
            }
            runAll(wanted);
        });
    }

    const RowResult* result(const std::string& name) const {
        const auto it = m_results.find(name);
        return it == m_results.end() ? nullptr : &it->second;
    }

private:
    static const ::testing::TestSuite* findSuite() {
        const auto* unit = ::testing::UnitTest::GetInstance();
        for (int i = 0; i < unit->total_test_suite_count(); ++i) {
            const auto* suite = unit->GetTestSuite(i);
            if (std::string(suite->name()).find("FaultMatrix") != std::string::npos) return suite;
        }
        return nullptr;
    }

    static bool selected(const ::testing::TestSuite& suite, const std::string& row) {
        for (int i = 0; i < suite.total_test_count(); ++i) {
            const auto* info = suite.GetTestInfo(i);
            const std::string name = info->name();
            if (info->should_run() && name.size() >= row.size() &&
                name.compare(name.size() - row.size(), row.size(), row) == 0)
                return true;
        }
        return false;
    }

    void runAll(const std::vector<Row>& rows) {
        const char* jobsText = std::getenv("TARNEL_MATRIX_JOBS");
        const int jobs = std::clamp(jobsText ? std::atoi(jobsText) : 4, 1, 16);
        std::atomic<std::size_t> next{0};
        QElapsedTimer total;
        total.start();
        std::vector<std::thread> workers;
        for (int j = 0; j < jobs; ++j) {
            workers.emplace_back([&] {
                for (std::size_t i = next++; i < rows.size(); i = next++) {
                    RowResult r = runRow(rows[i]);
                    // The guards are short (0.5 s for a block): on a machine busy with other
                    // work a reply the fault did not touch can miss its guard too, and the update
                    // then ends as supervision says for that. Such a row runs once more; a hang
                    // is never run again.
                    if (!hung(r) && !asExpected(rows[i], r)) {
                        std::string first;
                        for (const CliRun& run : r.faulty)
                            first += "exit " + std::to_string(run.exitCode) + ": " +
                                     tail(run.out + run.err, 3) + "\n";
                        RowResult second = runRow(rows[i]);
                        second.firstTry = first + "the frames:\n" + r.trace +
                                          "\nthe simulator's log:\n" + r.simLog;
                        r = std::move(second);
                    }
                    const std::lock_guard lock(m_mutex);
                    m_results[rowName(rows[i])] = std::move(r);
                }
            });
        }
        for (auto& w : workers) w.join();
        std::printf("[ matrix   ] %zu rows in %.1f s with %d at a time\n", rows.size(),
                    double(total.elapsed()) / 1000.0, jobs);
        for (const Row& row : rows) {
            const RowResult& r = m_results[rowName(row)];
            std::printf("[ matrix   ] %-26s exit %2d, again %2d, %5.1f s%s\n", rowName(row).c_str(),
                        r.faulty.empty() ? -2 : r.faulty.front().exitCode, r.again.exitCode,
                        double(r.ms) / 1000.0, r.firstTry.empty() ? "" : " (second try)");
            if (!r.firstTry.empty())
                std::printf("[ matrix   ] %s, first try:\n%s\n", rowName(row).c_str(),
                            r.firstTry.c_str());
        }
    }

    static RowResult runRow(const Row& row) {
        QElapsedTimer t;
        t.start();
        const QString image = QString(row.step->family) == "saldon" ? kSaldon : kOribel;
        SimProcess sim(
            QStringList{"--family", row.step->family, "--image", image} + faultOptions(row),
            /*keepLog=*/true);
        RowResult r;
        if (!sim.ready()) return r;
        const QStringList flash{"flash", image, "--port", sim.linkPath(), "--home", sim.home()};
        const QString trace = sim.filePath(QStringLiteral("trace.txt"));
        for (int i = 0; i < row.faultyRuns; ++i)
            r.faulty.push_back(CliRun::of(flash + QStringList{"--trace", trace}, kRunLimitMs));
        if (row.fault == Fault::Silent) sim.powerCycle();
        r.again = CliRun::of(flash, kRunLimitMs);
        QFile traceFile(trace);
        if (traceFile.open(QIODevice::ReadOnly))
            r.trace = ends(QString::fromUtf8(traceFile.readAll()), 25);
        r.simLog = ends(sim.log(), 30);
        r.ms = t.elapsed();
        return r;
    }

    std::once_flag m_once;
    std::mutex m_mutex;
    std::map<std::string, RowResult> m_results;
};

class FaultMatrix : public ::testing::TestWithParam<Row> {
protected:
    static void SetUpTestSuite() { Matrix::instance().runSelected(); }
};

TEST_P(FaultMatrix, EndsAsTheSupervisionSaysAndTheDeviceTakesTheImageAfterwards) {
    const Row& row = GetParam();
    const RowResult* r = Matrix::instance().result(rowName(row));
    ASSERT_NE(r, nullptr) << "the simulator did not start";
    SCOPED_TRACE("the frames of the faulty run:\n" + r->trace + "\nthe simulator's log:\n" +
                 r->simLog);
    ASSERT_EQ(r->faulty.size(), static_cast<std::size_t>(row.faultyRuns));
    for (const CliRun& run : r->faulty) {
        const std::string out = run.out.toStdString();
        const std::string err = run.err.toStdString();
        ASSERT_NE(run.exitCode, -1) << "the update hung (no end within 60 s)\n" << err;
        EXPECT_EQ(run.exitCode, row.outcome.exitCode) << out << err;
        if (row.outcome.exitCode == 0) {
            EXPECT_EQ(out.rfind(row.display, 0), 0u) << out << err;
        } else {
            EXPECT_NE(err.find(row.display), std::string::npos) << err;
        }
    }
    EXPECT_EQ(r->again.exitCode, 0) << "the device does not take the image afterwards\n"
                                    << r->again.out.toStdString() << r->again.err.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Steps, FaultMatrix, ::testing::ValuesIn(matrix()),
                         [](const auto& info) { return rowName(info.param); });

}  // namespace
