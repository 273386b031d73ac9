/*
 * Tests checkUpload, which runs the upload form's checks in a fixed order: serial, battery timer,
 * the shown channel group's boxes, country code, scale, then decimal places. It stops at the first
 * failing check with that check's message and returns a corrected copy of the entries. Each case
 * starts from passing(), applies its input Edit, and expects that input plus the case's
 * corrections back, field by field. Corrections made before the failing check are kept, and later
 * ones are not made. countryCodeDigits, the country-code normaliser, is tested on its own at the
 * end.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "config/UploadChecks.h"

namespace tarnel {
namespace {

using Edit = std::function<void(UploadEntries&)>;

// Entries that pass every check: pulse boxes checked, MDB values fine, no serial or battery.
UploadEntries passing() {
    UploadEntries e;
    e.channelGroup = ChannelGroup::Pulse;
    e.channelBoxes.assign(20, "1");
    // "0840" is already in the four-digit form countryCodeDigits returns, so the baseline needs no
    // correction here and any change to this field shows up as a failure.
    e.countryCode = "0840";
    e.scale = "100";
    e.decimal = "2";
    return e;
}

// One row of the table. input turns passing() into the entries under test; message is the exact
// text checkUpload must return; corrected is applied to a copy of the input to build the expected
// result, so an empty corrected means every field must come back exactly as given.
struct Case {
    const char* what;
    Edit input;
    std::optional<std::string> message;  // nothing: every check passes
    Edit corrected = {};                 // the corrections expected on top of the input
};

Edit serial(std::string s) {
    return [s](UploadEntries& e) { e.serial = s; };
}
Edit battery(std::string s) {
    return [s](UploadEntries& e) { e.batteryTimer = s; };
}
// Fills the whole group with count boxes of "7", a value inside 0..255, so only the box at index
// can fail or be corrected. index must be below count, because operator[] does no bounds check.
// Setting group also decides which message prefix (Pulse, Channel, MDB Base) the case expects.
Edit box(ChannelGroup group, int count, int index, std::string s) {
    return [=](UploadEntries& e) {
        e.channelGroup = group;
        e.channelBoxes.assign(std::size_t(count), "7");
        e.channelBoxes[std::size_t(index)] = s;
    };
}
// Takes an optional so one case can pass std::nullopt; the table expects that to pass and come
// back still empty rather than be filled in.
Edit country(std::optional<std::string> s) {
    return [s](UploadEntries& e) { e.countryCode = s; };
}
Edit scale(std::string s) {
    return [s](UploadEntries& e) { e.scale = s; };
}
Edit decimal(std::string s) {
    return [s](UploadEntries& e) { e.decimal = s; };
}
// Applies a, then b, to the same entries, so b wins if both set one field; the ordering cases use
// it to make two checks fail or correct together.
Edit both(Edit a, Edit b) {
    return [a, b](UploadEntries& e) {
        a(e);
        b(e);
    };
}

// Messages shared by several rows. EXPECT_EQ compares the whole text, so these must match
// checkUpload's messages byte for byte.
const std::string kSerial = "Serial numbers can't exceed 10 digit and less than 8 digit";
const std::string kBatteryNumeric = "Battery OFF timer must be numeric.";
const std::string kBatteryRange =
    "Battery OFF timer can't be less than 1 second or higher than 255 seconds.";
const std::string kPulseHigh = "Pulse assignment value can't be higher than 255.";
const std::string kCountryNumeric = "MDB Country code must be numeric.";

TEST(UploadChecks, EveryCheckInItsOrderWithItsMessageAndCorrections) {
    // The battery rows fit rounding halves to even before the 1..255 range test: "0.5" becomes 0
    // and fails, "1.5" becomes 2 and passes, "255.5" becomes 256 and fails. Pulse "-0.4" rounds to
    // 0 and passes, while the country code accepts only plain digits, so "1e3", "8.40" and "+840"
    // are refused as not numeric.
    const std::vector<Case> cases{
        {"all good", {}, std::nullopt},
        // Serial number, only while txtSerial is shown.
        {"serial of 7", serial("1234567"), kSerial},
        {"serial of 8", serial("12345678"), std::nullopt},
        {"serial of 9", serial("123456789"), std::nullopt},
        {"serial of 10", serial("1234567890"), std::nullopt},
        {"serial of 11", serial("12345678901"), kSerial},
        {"serial with a control byte", serial("1234567\x01"),
         "Serial numbers can only hold letters, digits, blanks and printable signs."},
        {"serial with a non-ASCII letter", serial("ABCD\xC3\xA9XY"),
         "Serial numbers can only hold letters, digits, blanks and printable signs."},
        // Battery timer, only while the battery option is ticked.
        {"empty timer becomes 8", battery(""), std::nullopt, battery("8")},
        {"timer 1", battery("1"), std::nullopt},
        {"timer 255", battery("255"), std::nullopt},
        {"timer 0", battery("0"), kBatteryRange},
        {"timer 256", battery("256"), kBatteryRange},
        {"timer 255.5 is 256 once rounded", battery("255.5"), kBatteryRange},
        {"timer 0.5 is 0 once rounded", battery("0.5"), kBatteryRange},
        {"timer 1.5 is 2", battery("1.5"), std::nullopt},
        {"timer with a comma", battery("1,5"), kBatteryNumeric},
        {"timer inf", battery("inf"), kBatteryNumeric},
        {"timer nan", battery("nan"), kBatteryNumeric},
        {"timer words", battery("ten"), kBatteryNumeric},
        // One channel group, the first failing box ends the checks.
        {"pulse 255", box(ChannelGroup::Pulse, 20, 19, "255"), std::nullopt},
        {"pulse 256", box(ChannelGroup::Pulse, 20, 19, "256"), kPulseHigh},
        {"pulse 255.5", box(ChannelGroup::Pulse, 20, 0, "255.5"), kPulseHigh},
        {"pulse -1", box(ChannelGroup::Pulse, 20, 3, "-1"),
         "Pulse assignment value can't be less than 0."},
        {"pulse -0.4 is 0", box(ChannelGroup::Pulse, 20, 3, "-0.4"), std::nullopt},
        {"pulse words", box(ChannelGroup::Pulse, 20, 3, "x"),
         "Pulse assignment value must be numeric only."},
        {"empty pulse becomes 0", box(ChannelGroup::Pulse, 20, 5, ""), std::nullopt,
         box(ChannelGroup::Pulse, 20, 5, "0")},
        {"channel value 256", box(ChannelGroup::Vend, 20, 7, "256"),
         "Channel value can't be higher than 255."},
        {"channel value -1", box(ChannelGroup::Vend, 20, 7, "-1"),
         "Channel value can't be less than 0."},
        {"channel value words", box(ChannelGroup::Vend, 20, 7, "a"),
         "Channel value must be numeric only."},
        {"MDB base 256", box(ChannelGroup::MdbBase, 16, 15, "256"),
         "MDB Base value can't be higher than 255."},
        {"MDB base -1", box(ChannelGroup::MdbBase, 16, 0, "-1"),
         "MDB Base value can't be less than 0."},
        {"MDB base words", box(ChannelGroup::MdbBase, 16, 0, "?"),
         "MDB Base value must be numeric only."},
        {"no group shown: boxes not read", box(ChannelGroup::None, 20, 0, "junk"), std::nullopt},
        // Country code, whatever the interface.
        {"country 840 gets its 0", country("840"), std::nullopt, country("0840")},
        {"country with blanks around", country(" 840 "), std::nullopt, country("0840")},
        {"country 12", country("12"), "MDB Country code can't be less than 3 digits."},
        {"country 12345", country("12345"), "MDB Country code can't be more than 4 digits."},
        {"country -12", country("-12"), "MDB IDD value can't be less than 0."},
        {"empty country", country(""), kCountryNumeric},
        {"country in words", country("USA"), kCountryNumeric},
        {"country 1e3", country("1e3"), kCountryNumeric},
        {"country 8.40", country("8.40"), kCountryNumeric},
        {"country with a blank inside", country("8 40"), kCountryNumeric},
        {"country +840", country("+840"), kCountryNumeric},
        {"country kept as read", country(std::nullopt), std::nullopt},
        // Scale.
        {"scale 0 becomes 100", scale("0"), std::nullopt, scale("100")},
        {"scale 0.4 rounds to 0 and becomes 100", scale("0.4"), std::nullopt, scale("100")},
        {"scale 65535", scale("65535"), std::nullopt},
        {"scale 65536", scale("65536"), "MDB Scale Value can't be more than 65535."},
        {"scale 65535.5", scale("65535.5"), "MDB Scale Value can't be more than 65535."},
        {"scale -1", scale("-1"), "MDB Scale Value can't be less than 0."},
        {"empty scale", scale(""), "MDB Scale must be numeric."},
        // Decimal places.
        {"decimal 255", decimal("255"), std::nullopt},
        {"decimal 256", decimal("256"), "MDB Decimal Value can't be more than 255."},
        {"decimal -1", decimal("-1"), "MDB Decimal Value can't be less than 0."},
        {"empty decimal", decimal(""), "Decimal must be numeric."},
        // Order: the first failing check speaks, corrections before it stay.
        {"serial before battery", both(serial("1"), battery("0")), kSerial},
        {"battery corrected, then a pulse fails",
         both(battery(""), box(ChannelGroup::Pulse, 20, 2, "300")), kPulseHigh, battery("8")},
        {"country corrected, then the scale fails", both(country("840"), scale("x")),
         "MDB Scale must be numeric.", country("0840")},
        {"channels before the country", both(country("x"), box(ChannelGroup::Vend, 20, 0, "999")),
         "Channel value can't be higher than 255."},
    };
    for (const Case& c : cases) {
        UploadEntries in = passing();
        // "all good" leaves input empty; calling an empty std::function throws
        // std::bad_function_call, so both Edits are tested before they are called.
        if (c.input) c.input(in);
        // The copy is taken after the input edit, so any field the checks do not correct must come
        // back exactly as the case set it.
        UploadEntries expected = in;
        if (c.corrected) c.corrected(expected);

        const UploadCheckResult r = checkUpload(in);
        // c.what is streamed into every failure, so a failing row is named in the output rather
        // than known only by its position in the vector.
        EXPECT_EQ(r.message, c.message) << c.what;
        EXPECT_EQ(r.corrected.serial, expected.serial) << c.what;
        EXPECT_EQ(r.corrected.batteryTimer, expected.batteryTimer) << c.what;
        EXPECT_EQ(r.corrected.channelBoxes, expected.channelBoxes) << c.what;
        EXPECT_EQ(r.corrected.countryCode, expected.countryCode) << c.what;
        EXPECT_EQ(r.corrected.scale, expected.scale) << c.what;
        EXPECT_EQ(r.corrected.decimal, expected.decimal) << c.what;
    }
}

// Twenty empty pulse boxes with "abc" at index 2. Boxes 0 and 1 are read first and corrected from
// empty to "0". Box 2 fails and keeps its text, and box 3 stays empty because the checks stopped
// at box 2.
TEST(UploadChecks, BoxesBeforeTheFailingOneKeepTheirZeroAndLaterOnesAreUntouched) {
    UploadEntries in = passing();
    in.channelBoxes = std::vector<std::string>(20, "");
    in.channelBoxes[2] = "abc";
    const UploadCheckResult r = checkUpload(in);
    EXPECT_EQ(r.message, "Pulse assignment value must be numeric only.");
    EXPECT_EQ(r.corrected.channelBoxes[0], "0");
    EXPECT_EQ(r.corrected.channelBoxes[1], "0");
    EXPECT_EQ(r.corrected.channelBoxes[2], "abc");
    EXPECT_EQ(r.corrected.channelBoxes[3], "");
}

// mdbDecimal holds the rounded number: "2.5" gives 2 and "3.5" gives 4 (halves go to the even
// neighbour), "254.5" gives 254, and "1e2" shows that exponent notation is accepted for this
// field.
TEST(UploadChecks, DecimalPlacesAreReadRoundedHalvesToEven) {
    for (const auto& [text, value] : std::vector<std::pair<std::string, int>>{
             {"2", 2}, {"2.5", 2}, {"3.5", 4}, {"254.5", 254}, {"1e2", 100}}) {
        UploadEntries in = passing();
        in.decimal = text;
        const UploadCheckResult r = checkUpload(in);
        EXPECT_FALSE(r.message) << text;
        EXPECT_EQ(r.mdbDecimal, value) << text;
    }
}

// Blanks and tabs around the digits are trimmed, three digits get a leading 0, and two or five
// digits or any non-digit give std::nullopt.
TEST(UploadChecks, CountryCodeDigitsAreThreeOrFourAsciiDigits) {
    EXPECT_EQ(countryCodeDigits("840"), "0840");
    EXPECT_EQ(countryCodeDigits("\t0840 "), "0840");
    EXPECT_EQ(countryCodeDigits("84"), std::nullopt);
    EXPECT_EQ(countryCodeDigits("08400"), std::nullopt);
    EXPECT_EQ(countryCodeDigits("A40"), std::nullopt);
    EXPECT_EQ(countryCodeDigits("８４０"), std::nullopt);  // full-width digits are not ASCII
}

}  // namespace
}  // namespace tarnel
