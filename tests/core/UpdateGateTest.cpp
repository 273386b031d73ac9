/*
 * Checks the refusal that keeps a firmware update from starting. Each GateCase starts from
 * usable(), a state the update may start from. It then overwrites the status flags, the image and
 * device families and the two restriction codes, and expects a reason, a short text and the rows
 * to mark as differing. updateRefusal must give the same text as updateRefusalOf. The combined
 * cases fix which reason is told when several hold at once.
 */
#include <gtest/gtest.h>

#include "ToolState.h"
#include "device/UpdateGate.h"

namespace tarnel {
namespace {

// A state that lets the update start: an ORIBEL image for a sound ORIBEL unit.
ToolState usable() {
    // Flags zero, both families ORIBEL and the link found: for this state both refusal functions
    // give no value, as the last test checks.
    ToolState s;
    s.statusFlags = 0;
    s.imagePanelFamily = Family::Oribel;
    s.deviceFamily = Family::Oribel;
    s.linkFound = true;
    return s;
}

// One refusal case: the flag byte, families and restriction codes to set, and the reason, text and
// marked controls expected; name also becomes the test's name.
struct GateCase {
    const char* name;
    std::uint8_t flags;
    std::optional<Family> imageFamily;
    std::optional<Family> deviceFamily;
    std::uint16_t imageCode;
    std::uint16_t deviceCode;
    UpdateRefusal::Reason reason;
    std::string text;
    std::vector<Ctl> marked;
};

class UpdateGate : public ::testing::TestWithParam<GateCase> {};

TEST_P(UpdateGate, SaysWhyInAShortLineAndMarksTheRowsThatDiffer) {
    const GateCase& c = GetParam();
    ToolState s = usable();
    // All five fields are overwritten, so every case must give each of them, even when its reason
    // ignores some.
    s.statusFlags = c.flags;
    s.imagePanelFamily = c.imageFamily;
    s.deviceFamily = c.deviceFamily;
    s.image.imageIdCode = c.imageCode;
    s.deviceIdCode = c.deviceCode;
    const auto refusal = updateRefusalOf(s);
    ASSERT_TRUE(refusal.has_value());
    EXPECT_EQ(refusal->reason, c.reason);
    EXPECT_EQ(refusal->text, c.text);
    EXPECT_EQ(refusal->differingRows, c.marked);
    // The text-only form must agree with the full refusal's text.
    EXPECT_EQ(updateRefusal(s), c.text);
}

using R = UpdateRefusal::Reason;
// Short names keep each case row readable; R, O and S are used only in the case table.
constexpr auto O = Family::Oribel;
constexpr auto S = Family::Saldon;

// The combined cases reuse the single cases' flag bytes: 0x03 joins NoImage's 0x01 and
// NoValidator's 0x02 and gives NoImage, and 0x14 joins FamilyMismatch's 0x10 and
// RestrictionMismatch's 0x04 and gives FamilyMismatch. The Running case's 0x0A holds NoValidator's
// 0x02, yet Running is the reason told.
INSTANTIATE_TEST_SUITE_P(
    Reasons, UpdateGate,
    ::testing::Values(
        GateCase{
            "NoImage", 0x01, std::nullopt, O, 0, 0, R::NoImage, "No image loaded", {Ctl::Label7_1}},
        // A file of no known family leaves the previous image unusable: still no image.
        GateCase{"UnknownFile",
                 0x01,
                 Family::Unknown,
                 O,
                 0,
                 0,
                 R::NoImage,
                 "No image loaded",
                 {Ctl::Label7_1}},
        GateCase{"NoValidator",
                 0x02,
                 O,
                 std::nullopt,
                 0,
                 0,
                 R::NoValidator,
                 "No validator connected",
                 {}},
        GateCase{"Family",
                 0x10,
                 S,
                 O,
                 0,
                 0,
                 R::FamilyMismatch,
                 "Image is SALDON, validator is ORIBEL",
                 {Ctl::Label6_0, Ctl::Label6_4}},
        GateCase{"Restricted",
                 0x04,
                 O,
                 O,
                 3,
                 5,
                 R::RestrictionMismatch,
                 "Restricted unit: image restriction code 3, unit 5",
                 {Ctl::Label10}},
        // What the technician must do first is told first.
        GateCase{"NoImageBeforeNoValidator",
                 0x03,
                 std::nullopt,
                 std::nullopt,
                 0,
                 0,
                 R::NoImage,
                 "No image loaded",
                 {Ctl::Label7_1}},
        GateCase{"FamilyBeforeRestriction",
                 0x14,
                 S,
                 O,
                 0,
                 5,
                 R::FamilyMismatch,
                 "Image is SALDON, validator is ORIBEL",
                 {Ctl::Label6_0, Ctl::Label6_4}},
        // An update sets the device-missing bit as it starts; it is the update that blocks.
        GateCase{"Running", 0x0A, O, O, 0, 0, R::Running, "Update running", {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(UpdateGateUsable, NothingIsToldWhileTheUpdateCanStart) {
    // With nothing to refuse, both forms give no value, so has_value alone tells whether the
    // update may start.
    EXPECT_FALSE(updateRefusalOf(usable()).has_value());
    EXPECT_FALSE(updateRefusal(usable()).has_value());
}

}  // namespace
}  // namespace tarnel
