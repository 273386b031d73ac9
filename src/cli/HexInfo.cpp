#include "HexInfo.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>
#include <utility>

#include "image/FirmwareImage.h"
#include "image/HexLoader.h"
#include "image/ImageReport.h"

namespace tarnel {

namespace {
constexpr int kExitOk = 0;
constexpr int kExitBadFile = 3;
}  // namespace

int runHexInfo(const std::string& path, bool json, bool blocks, std::ostream& out,
               std::ostream& err) {
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) {
        err << "Cannot read " << path << ": it is a directory\n";
        return kExitBadFile;
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        err << "Cannot open " << path << "\n";
        return kExitBadFile;
    }
    std::ostringstream contents;
    contents << file.rdbuf();
    if (file.bad()) {
        err << "Cannot read " << path << "\n";
        return kExitBadFile;
    }
    const std::string text = std::move(contents).str();

    FirmwareImage image;
    const HexLoadOutcome outcome = loadHexImage(text, image);
    if (outcome.status == HexLoadOutcome::Status::Failed) {
        err << path << ": " << outcome.message << "\n";
        return kExitBadFile;
    }
    // An unknown family shows as the panel shows it: UNKNOWN with empty identity texts.
    out << (json ? imageReportJson(image, blocks) : imageReportText(image, blocks));
    return kExitOk;
}

}  // namespace tarnel
