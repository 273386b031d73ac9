/*
 * Tests PartImageBuild, which runs a family's batch file in the working directory named on
 * FLASH.ini's fourth line, asks the user to confirm, then combines the HEX parts into Gall.hex and
 * loads it. The fixture wires a real MainModel, FlashIni, SoftwarePanel and ToolState to two
 * fakes. FakeBatchRunner records commands and leaves it to each test whether the process still
 * runs. ScriptedView answers message boxes from a queue and can act while a box is open. Tests
 * drive the sequence by calling start, then clearing runner.isRunning and calling batchEnded with
 * the outcome, and check the boxes, phase, files and labels.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Fakes.h"
#include "TempDir.h"
#include "ToolState.h"
#include "build/PartImageBuild.h"
#include "image/HexFileBuilder.h"
#include "settings/FlashIni.h"
#include "ui/MainModel.h"
#include "ui/SoftwarePanel.h"

namespace tarnel {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// Tests compare box texts to these strings exactly, so any change to the wording in PartImageBuild
// must be made here too.
constexpr const char* kConfirm = "HEX codes compiling. Click OK button to combine them.";
constexpr const char* kRequiredFiles =
    "Can't find some of the required files. Please make sure WORKING directory is setup "
    "correctly.";

// Binary mode keeps the "\r\n" in the inputs as written. The stream is a temporary, so it is
// flushed and closed at the end of the statement, before the build reads the file.
void writeFile(const fs::path& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
}

// Records the commands it is asked to start; the test says whether the process still runs.
class FakeBatchRunner : public BatchRunner {
public:
    // Every call is recorded, even a failing one, so tests can count attempts. A set failure
    // string is returned as the start error and leaves isRunning as it was; otherwise the process
    // counts as running unless endsAtOnce is set.
    std::optional<std::string> start(const std::vector<std::string>& command,
                                     const fs::path& workingDirectory) override {
        commands.push_back(command);
        directories.push_back(workingDirectory);
        if (failure) return failure;
        isRunning = !endsAtOnce;
        return std::nullopt;
    }
    [[nodiscard]] bool running() const override { return isRunning; }

    std::vector<std::vector<std::string>> commands;
    std::vector<fs::path> directories;
    std::optional<std::string> failure;
    // Tests set this to false before calling batchEnded, as a process that has exited would
    // report.
    bool isRunning = false;
    bool endsAtOnce = false;  // the process has ended before the confirmation is answered
};

// Answers message boxes in turn and can act while one is shown.
class ScriptedView : public View {
public:
    void controlChanged(Ctl, const ControlState&) override {}
    // The box is recorded before the hook runs, so boxes opened from whileShown come after it.
    // Answers are taken front first; once the queue is empty every box returns Ok, so a test with
    // no answers accepts every prompt.
    MsgResult messageBox(const MessageBoxSpec& box) override {
        boxes.push_back(box);
        if (whileShown) whileShown();
        if (answers.empty()) return MsgResult::Ok;
        const MsgResult answer = answers.front();
        answers.erase(answers.begin());
        return answer;
    }
    void setBusyCursor(bool) override {}

    std::vector<MessageBoxSpec> boxes;
    std::vector<MsgResult> answers;
    // Runs inside messageBox; tests use it to end the batch while the confirmation is open and
    // reset it to nullptr so later boxes do not repeat it.
    std::function<void()> whileShown;
};

// A small ORIBEL build: the main program with its identity at 0x4000, one data line.
void writeOribelParts(const fs::path& dir) {
    // The identity is 26 characters: the byte 1, then "EURO" padded to 10, "COMBINED" padded to
    // 10, "4.6c" and a NUL. Bytes 0..15 go to 0x4000 and bytes 16..24 to 0x4010, so the NUL is
    // never written. With byte 0 equal to 1 the tests expect the loaded image to show ORIBEL, and
    // bytes 11..20 give the "COMBINED  " label.
    const std::string identity =
        std::string(1, '\1') + "EURO      COMBINED  4.6c" + std::string(1, '\0');
    HexFileBuilder main;
    main.data(0x4000, std::span(reinterpret_cast<const std::uint8_t*>(identity.data()), 16));
    main.data(0x4010, std::span(reinterpret_cast<const std::uint8_t*>(identity.data()) + 16, 9));
    main.end();
    HexFileBuilder data;
    // Only one data part is written, which is enough for ORIBEL; a SALDON combine stops at
    // GDATA02.HEX.
    data.data(0x1230, {1, 2, 3, 4});
    data.end();
    writeFile(dir / "GMAIN.HEX", main.text());
    writeFile(dir / "GDATA01.HEX", data.text());
}

class PartImageBuildTest : public ::testing::Test {
protected:
    void SetUp() override {
        model.setView(&view);
        // The folder name holds a semicolon, a command substitution and quotes, so the tests would
        // see it split or altered if the batch path went through a shell instead of arriving as
        // one argument.
        work = program.path() / "build dir; $(touch x) 'q'";
        fs::create_directory(work);
        setWorkingDirectory(work.string());
        // {"sh"} is the runner command used when Tarnel.ini names none; the settings window
        // callback only counts how often it opens.
        build.setRunner(&runner, {"sh"});
        build.setWorkingDirectoryWindow([this] { ++settingsWindowShown; });
    }

    void setWorkingDirectory(const std::string& line4) {
        // The line is written fourth, after the COM setting and two other lines, with CRLF endings
        // as FlashIni reads them.
        program.write("FLASH.ini", "ComSetting=1\r\nlast.hex\r\nlast.cfg\r\n" + line4 + "\r\n");
    }
    [[nodiscard]] std::vector<std::string> boxTexts() const {
        std::vector<std::string> texts;
        for (const auto& b : view.boxes) texts.push_back(b.text);
        return texts;
    }

    // Members are built in declaration order: program comes first because settings and build take
    // its path, and model precedes settingsReport and softwarePanel that take it. runner is
    // declared after build because only its address is handed over, in SetUp.
    TempDir program;
    fs::path work;
    ToolState state;
    MainModel model;
    ScriptedView view;
    FlashIni settings{program.path()};
    SettingsWriteReport settingsReport{model};
    SoftwarePanel softwarePanel{settings, settingsReport, state, model, program.path()};
    // The build reads this through the lambda each time, so a test can set it after construction.
    bool updateRunning = false;
    PartImageBuild build{
        settings, state, model, softwarePanel, [this] { return updateRunning; }, program.path()};
    FakeBatchRunner runner;
    int settingsWindowShown = 0;
};

TEST_F(PartImageBuildTest, WithoutAWorkingDirectoryTheSettingsWindowOpensAndNothingStarts) {
    // An empty fourth line means no working directory: start opens the settings window once, runs
    // nothing and shows no box.
    setWorkingDirectory("");
    build.start(Family::Oribel);
    EXPECT_EQ(settingsWindowShown, 1);
    EXPECT_TRUE(runner.commands.empty());
    EXPECT_TRUE(view.boxes.empty());
}

// The batch file's full path is one argument of the runner, whatever characters the folder
// holds; the process runs in the working directory while Tarnel's own stays as it was.
TEST_F(PartImageBuildTest, StartsTheFamilysBatchFileInTheWorkingDirectory) {
    // The ORIBEL command names go.bat as written on disk, while other tests write GO.BAT, so the
    // batch file is found whatever its letter case.
    writeFile(work / "go.bat", "exit 0\n");
    writeFile(work / "GOO.BAT", "exit 0\n");
    const fs::path before = fs::current_path();
    // Cancelling returns the build to idle although the fake process still counts as running, so
    // the second start is not refused.
    view.answers = {MsgResult::Cancel, MsgResult::Cancel};
    build.start(Family::Oribel);
    build.start(Family::Saldon);
    ASSERT_EQ(runner.commands.size(), 2u);
    EXPECT_EQ(runner.commands[0], (std::vector<std::string>{"sh", (work / "go.bat").string()}));
    EXPECT_EQ(runner.commands[1], (std::vector<std::string>{"sh", (work / "GOO.BAT").string()}));
    EXPECT_EQ(runner.directories[0], work);
    EXPECT_EQ(fs::current_path(), before);
    EXPECT_EQ(state.workingDirectory, work.string());
    ASSERT_EQ(view.boxes.size(), 2u);
    EXPECT_EQ(view.boxes[0].text, kConfirm);
    EXPECT_EQ(view.boxes[0].buttons, MsgButtons::OkCancel);
    EXPECT_EQ(view.boxes[0].icon, MsgIcon::Warning);
}

TEST_F(PartImageBuildTest, TarnelIniNamesTheRunner) {
    writeFile(work / "GO.BAT", "exit 0\n");
    // The quoted word keeps its inner space, extra spaces around words are dropped, and the batch
    // path becomes the last word after the configured ones.
    program.write("Tarnel.ini",
                  "EntryCode=5AA53CC3\r\nBatchRunner = \"/opt/my term/run\" -e  sh \r\n");
    view.answers = {MsgResult::Cancel};
    build.start(Family::Oribel);
    ASSERT_EQ(runner.commands.size(), 1u);
    EXPECT_EQ(runner.commands[0], (std::vector<std::string>{"/opt/my term/run", "-e", "sh",
                                                            (work / "GO.BAT").string()}));
}

// A relative working directory still gives an absolute path, which no runner can take for an
// option.
TEST_F(PartImageBuildTest, TheBatchPathIsAbsolute) {
    const fs::path before = fs::current_path();
    // The current directory is moved so "-rel" resolves inside the temporary program folder. It is
    // restored before the assertions so a failed ASSERT cannot leave it changed.
    fs::current_path(program.path());
    fs::create_directory("-rel");
    writeFile(program.path() / "-rel" / "GO.BAT", "exit 0\n");
    setWorkingDirectory("-rel");
    view.answers = {MsgResult::Cancel};
    build.start(Family::Oribel);
    fs::current_path(before);
    ASSERT_EQ(runner.commands.size(), 1u);
    EXPECT_EQ(runner.commands[0].back(), (program.path() / "-rel" / "GO.BAT").string());
}

TEST_F(PartImageBuildTest, AMissingFolderOrBatchFileGivesTheRequiredFilesMessage) {
    // A directory named GOO.BAT counts as a missing batch file, like a folder that does not exist;
    // all four folder and family pairs give exactly the required-files box and start nothing.
    fs::create_directory(work / "GOO.BAT");
    for (const std::string& line4 : {(program.path() / "nowhere").string(), work.string()}) {
        setWorkingDirectory(line4);
        for (Family f : {Family::Oribel, Family::Saldon}) {
            view.boxes.clear();
            build.start(f);
            EXPECT_EQ(boxTexts(), std::vector<std::string>{kRequiredFiles}) << line4;
        }
    }
    EXPECT_TRUE(runner.commands.empty());
}

TEST_F(PartImageBuildTest, ARunnerThatDoesNotStartIsReported) {
    writeFile(work / "GO.BAT", "exit 0\n");
    // The runner's error text follows "Can't start GO.BAT: ", no confirmation is shown and the
    // build stays Idle.
    runner.failure = "execvp: No such file or directory";
    build.start(Family::Oribel);
    EXPECT_EQ(boxTexts(),
              std::vector<std::string>{"Can't start GO.BAT: execvp: No such file or directory"});
    EXPECT_EQ(build.phase(), PartImageBuild::Phase::Idle);
}

TEST_F(PartImageBuildTest, CancelLeavesTheFilesAsTheBatchMadeThem) {
    writeFile(work / "GO.BAT", "exit 0\n");
    writeOribelParts(work);
    view.answers = {MsgResult::Cancel};
    build.start(Family::Oribel);
    runner.isRunning = false;
    // After Cancel the end of the batch combines nothing, whatever the outcome.
    build.batchEnded({});
    EXPECT_FALSE(fs::exists(work / "Gall.hex"));
    EXPECT_EQ(boxTexts(), std::vector<std::string>{kConfirm});
    EXPECT_EQ(build.phase(), PartImageBuild::Phase::Idle);
}

// The batch ended while the confirmation was shown: OK combines at once and loads Gall.hex
// like any HEX file, with no message at the end.
TEST_F(PartImageBuildTest, OkAfterTheBatchEndedCombinesAndLoadsGallHex) {
    writeFile(work / "GO.BAT", "exit 0\n");
    writeOribelParts(work);
    // The hook ends the batch while the confirmation is open, so the default Ok that follows
    // combines at once instead of waiting.
    view.whileShown = [this] {
        runner.isRunning = false;
        build.batchEnded({false, 0});
        view.whileShown = nullptr;
    };
    build.start(Family::Oribel);
    EXPECT_EQ(boxTexts(), std::vector<std::string>{kConfirm});
    const fs::path gall = work / "Gall.hex";
    ASSERT_TRUE(fs::exists(gall));
    EXPECT_EQ(model.text(Ctl::lblHexFile), gall.string());
    EXPECT_EQ(model.text(Ctl::Label6_0), "ORIBEL");
    EXPECT_EQ(model.text(Ctl::Label6_2), "COMBINED  ");
    EXPECT_EQ(settings.readLines()[1], gall.string());
    // Loading Gall.hex clears the no-image flag like any HEX load.
    EXPECT_EQ(state.statusFlags & status::kNoImageLoaded, 0);
}

TEST_F(PartImageBuildTest, OkWhileTheBatchRunsWaitsForItsEnd) {
    writeFile(work / "GO.BAT", "exit 0\n");
    writeOribelParts(work);
    // No answers are queued, so the confirmation returns Ok while the fake still runs and the
    // build waits for the batch.
    build.start(Family::Oribel);
    EXPECT_EQ(build.phase(), PartImageBuild::Phase::WaitingForBatch);
    EXPECT_EQ(model.text(Ctl::lblDisplay), "Waiting for GO.BAT to end . . .");
    EXPECT_FALSE(fs::exists(work / "Gall.hex"));

    // Another click meanwhile starts nothing.
    build.start(Family::Saldon);
    EXPECT_EQ(runner.commands.size(), 1u);
    EXPECT_EQ(view.boxes.back().text,
              "GO.BAT is still running; its parts are combined when it ends.");

    runner.isRunning = false;
    // The outcome pair appears to be {ended abnormally, exit status}: {false, 2} gives the exit
    // status prompt below and {true, 0} the did-not-end-normally prompt.
    build.batchEnded({false, 0});
    EXPECT_TRUE(fs::exists(work / "Gall.hex"));
    EXPECT_EQ(model.text(Ctl::Label6_0), "ORIBEL");
    EXPECT_EQ(build.phase(), PartImageBuild::Phase::Idle);
}

TEST_F(PartImageBuildTest, ABatchThatFailedAsksBeforeCombining) {
    writeFile(work / "GO.BAT", "exit 2\n");
    writeOribelParts(work);
    // Ok answers the confirmation and Cancel the failure prompt, so nothing is combined.
    view.answers = {MsgResult::Ok, MsgResult::Cancel};
    build.start(Family::Oribel);
    runner.isRunning = false;
    build.batchEnded({false, 2});
    EXPECT_EQ(boxTexts(),
              (std::vector<std::string>{kConfirm,
                                        "GO.BAT ended with exit status 2.\nClick OK to combine "
                                        "the parts all the same, Cancel to stop."}));
    EXPECT_FALSE(fs::exists(work / "Gall.hex"));

    view.boxes.clear();
    // Both prompts get Ok, so the combine runs despite the abnormal end.
    view.answers = {MsgResult::Ok, MsgResult::Ok};
    build.start(Family::Oribel);
    runner.isRunning = false;
    build.batchEnded({true, 0});
    EXPECT_EQ(view.boxes.at(1).text,
              "GO.BAT did not end normally.\nClick OK to combine the parts "
              "all the same, Cancel to stop.");
    EXPECT_TRUE(fs::exists(work / "Gall.hex"));
}

TEST_F(PartImageBuildTest, ACombineThatStopsShowsWhy) {
    writeFile(work / "GOO.BAT", "exit 0\n");
    writeOribelParts(work);  // a SALDON build has four parts
    // With endsAtOnce the process is over when the confirmation returns Ok, so the combine runs at
    // once and stops at the first missing SALDON part; nothing is loaded.
    runner.endsAtOnce = true;
    build.start(Family::Saldon);
    EXPECT_EQ(boxTexts(), (std::vector<std::string>{kConfirm, "Can't find GDATA02.HEX"}));
    EXPECT_EQ(model.text(Ctl::lblHexFile), "");
}

TEST_F(PartImageBuildTest, GallHexIsNotLoadedWhileAnUpdateRuns) {
    writeFile(work / "GO.BAT", "exit 0\n");
    writeOribelParts(work);
    runner.endsAtOnce = true;
    updateRunning = true;
    // With an update running, Gall.hex is still written but not loaded, and the no-image flag
    // stays set.
    state.statusFlags = status::kNoImageLoaded | status::kUpdateRunning;
    build.start(Family::Oribel);
    EXPECT_TRUE(fs::exists(work / "Gall.hex"));
    ASSERT_EQ(view.boxes.size(), 2u);
    EXPECT_EQ(view.boxes[1].text,
              "Gall.hex is written, but it is not loaded while the firmware update runs. Load it "
              "with \"Load HEX file\" once the update has ended.");
    EXPECT_EQ(model.text(Ctl::lblHexFile), "");
    EXPECT_NE(state.statusFlags & status::kNoImageLoaded, 0);
}

TEST(BatchRunnerSetting, WordsOfTheBatchRunnerLine) {
    using Words = std::vector<std::string>;
    // Words split on spaces, quotes group without being kept, and quoted and plain text next to
    // each other join, so "a b"c gives "a bc". An empty quoted word is kept after the first word,
    // but an empty first word, a blank value or a missing key gives nullopt. batchCommand appends
    // the batch path to the words.
    EXPECT_EQ(parseBatchRunner("EntryCode=1\nBatchRunner=xterm -e sh\n"),
              (Words{"xterm", "-e", "sh"}));
    EXPECT_EQ(parseBatchRunner("BatchRunner=\"a b\"c \"\" d\r\n"), (Words{"a bc", "", "d"}));
    EXPECT_EQ(parseBatchRunner("BatchRunner=   \n"), std::nullopt);
    EXPECT_EQ(parseBatchRunner("BatchRunner=\"\" sh\n"), std::nullopt);
    EXPECT_EQ(parseBatchRunner("Batch=sh\n"), std::nullopt);
    EXPECT_EQ(batchCommand({"sh"}, "/w/GO.BAT"), (Words{"sh", "/w/GO.BAT"}));
}

}  // namespace
}  // namespace tarnel
