/*
 * Runs a HEX file's text through the strict check, the loader's analysis and, for identified
 * images, the delivery check. The result is moved into the caller's image only when all of them
 * pass. loadFirmwareFile first reads the file under a size limit.
 */
#include "update/FirmwareLoad.h"

#include <utility>

#include "image/HexFileCheck.h"
#include "settings/InputFile.h"
#include "update/DeliveryCheck.h"

namespace tarnel {

namespace {
// Carries the failure's message and record index over into a Failed outcome.
HexLoadOutcome failed(LoadFailure failure) {
    return {HexLoadOutcome::Status::Failed, std::move(failure.message), failure.recordIndex};
}
}  // namespace

HexLoadOutcome loadFirmwareImage(std::string_view fileText, FirmwareImage& image,
                                 const LoadProgress& progress) {
    HexFileContent content;
    if (auto failure = checkHexFile(fileText, content)) return failed(std::move(*failure));
    // The analysis fills a fresh image, so an image refused later leaves the caller's image as it
    // was.
    FirmwareImage fresh;
    HexLoadOutcome outcome = analyseHexImage(fileText, fresh, progress);
    // An outcome that is not identified, such as UNKNOWN, is returned as it is, without the
    // delivery check, and the caller's image is kept.
    if (!outcome.identified()) return outcome;
    if (auto failure = checkDelivery(content, fresh)) return failed(std::move(*failure));
    image = std::move(fresh);
    return outcome;
}

HexLoadOutcome loadFirmwareFile(const std::filesystem::path& path, FirmwareImage& image,
                                const LoadProgress& progress) {
    InputFile file = readInputFile(path, kMaxHexFileBytes, kMaxHexFileNote);
    // A read failure names no record (-1).
    if (!file.text) return failed({std::move(file.error), -1});
    return loadFirmwareImage(*file.text, image, progress);
}

}  // namespace tarnel
