#include "device/UpdateGate.h"

namespace tarnel {

namespace {

std::string familyWord(const std::optional<Family>& f) {
    return f ? familyText(*f) : "";
}

}  // namespace

std::optional<std::string> updateRefusal(const ToolState& state) {
    const std::uint8_t flags = state.statusFlags;
    if (flags == 0) return std::nullopt;
    if (flags & status::kNoImageLoaded) return "No firmware image is loaded.";
    if (flags & status::kDeviceMissing) return "No validator answers.";
    if (flags & status::kFamilyMismatch)
        return "The image is for " + familyWord(state.imagePanelFamily) + " but the validator is " +
               familyWord(state.deviceFamily) + ".";
    if (flags & status::kIdCodeMismatch)
        return "The validator is restricted to code " + std::to_string(state.deviceIdCode) +
               " and the image carries code " + std::to_string(state.image.imageIdCode) + ".";
    return "The update cannot start now.";
}

}  // namespace tarnel
