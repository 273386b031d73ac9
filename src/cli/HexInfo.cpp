#include "HexInfo.h"

#include "image/FirmwareImage.h"
#include "image/ImageReport.h"
#include "update/FirmwareLoad.h"

namespace tarnel::cli {

namespace {
constexpr int kExitOk = 0;
constexpr int kExitBadFile = 3;
}  // namespace

int runHexInfo(const std::string& path, bool json, bool blocks, std::ostream& out,
               std::ostream& err) {
    FirmwareImage image;
    const HexLoadOutcome outcome = loadFirmwareFile(path, image);
    if (outcome.status == HexLoadOutcome::Status::Failed) {
        err << path << ": HEX file not loaded: " << outcome.message << "\n";
        return kExitBadFile;
    }
    // An unknown family shows as the panel shows it: UNKNOWN with empty identity texts.
    out << (json ? imageReportJson(image, blocks) : imageReportText(image, blocks));
    return kExitOk;
}

}  // namespace tarnel::cli
