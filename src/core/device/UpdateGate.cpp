#include "device/UpdateGate.h"

#include <utility>

namespace tarnel {

namespace {

std::string familyWord(const std::optional<Family>& f) {
    return f ? familyText(*f) : "UNKNOWN";
}

}  // namespace

// One reason is told, the first that holds in this order: what the technician must do first
// comes first (load an image, connect a validator, then pick the right image).
std::optional<UpdateRefusal> updateRefusalOf(const ToolState& state) {
    using Reason = UpdateRefusal::Reason;
    const std::uint8_t flags = state.statusFlags;
    if (flags == 0) return std::nullopt;
    if (flags & status::kUpdateRunning) return UpdateRefusal{Reason::Running, "Update running", {}};
    if (flags & status::kNoImageLoaded)
        return UpdateRefusal{Reason::NoImage, "No image loaded", {Ctl::Label7_1}};
    if (flags & status::kDeviceMissing)
        // The status badge says DISCONNECTED already.
        return UpdateRefusal{Reason::NoValidator, "No validator connected", {}};
    if (flags & status::kFamilyMismatch)
        return UpdateRefusal{Reason::FamilyMismatch,
                             "Image is " + familyWord(state.imagePanelFamily) + ", validator is " +
                                 familyWord(state.deviceFamily),
                             {Ctl::Label6_0, Ctl::Label6_4}};
    if (flags & status::kIdCodeMismatch)
        return UpdateRefusal{Reason::RestrictionMismatch,
                             "Restricted unit: image restriction code " +
                                 std::to_string(state.image.imageIdCode) + ", unit " +
                                 std::to_string(state.deviceIdCode),
                             {Ctl::Label10}};
    return UpdateRefusal{Reason::Other, "The update cannot start now", {}};
}

std::optional<std::string> updateRefusal(const ToolState& state) {
    if (auto refusal = updateRefusalOf(state)) return std::move(refusal->text);
    return std::nullopt;
}

}  // namespace tarnel
