/*
 * Checks the mapping between stored configuration codes and the words the panel shows, and the two
 * reports built from a ConfigRecord. Each config_text pair is tested from both ends: a code gives
 * its text, and that text must read back to the same code. Codes in the gaps of a range, and
 * unknown texts, give no value. The bezel "Stay ON" wording is the one place where the shown word
 * and the readable word differ. The report tests fill a record, then compare the JSON exactly and
 * the text report line by line.
 */
#include <gtest/gtest.h>

#include <string>

#include "config/ConfigCodec.h"
#include "config/ConfigReport.h"
#include "config/ConfigText.h"

namespace tarnel {
namespace {

namespace t = config_text;

// Codes 7 and 9 are left out of the table, so the checks below expect no text for them. Each pair
// runs in both directions under a trace that names its text.
TEST(ConfigText, InterfaceCodesAndTexts) {
    const std::pair<int, const char*> table[] = {
        {0, "Pulse"},      {1, "Parallel"},         {2, "Serial 600 baud"}, {3, "RS232 / USB"},
        {4, "MDB (NAMA)"}, {5, "Parallel, Binary"}, {6, "Single Price"},    {8, "ICT002"},
    };
    for (const auto& [code, text] : table) {
        SCOPED_TRACE(text);
        EXPECT_EQ(t::interfaceText(code), text);
        EXPECT_EQ(t::interfaceCode(text), code);
    }
    EXPECT_FALSE(t::interfaceText(7).has_value());
    EXPECT_FALSE(t::interfaceText(9).has_value());
    // A placeholder wording has no code, so reading it gives no value rather than a default.
    EXPECT_FALSE(t::interfaceCode("Please Select").has_value());
    // Every list item has a code; the list position is not it.
    for (auto item : t::kInterfaceItems) EXPECT_TRUE(t::interfaceCode(item).has_value()) << item;
    // List order is not code order: item 2 maps to code 5 and item 7 to code 8, so a selected
    // index cannot be stored as the code.
    EXPECT_EQ(t::interfaceCode(t::kInterfaceItems[2]), 5);
    EXPECT_EQ(t::interfaceCode(t::kInterfaceItems[7]), 8);
}

TEST(ConfigText, ShownTextsReadBackExceptStayOn) {
    // Shown texts for pulse settings 1, 2, 4 and 10 must each read back to the same code.
    for (int code : {1, 2, 4, 10})
        EXPECT_EQ(t::pulseSettingCode(*t::pulseSettingShown(code)), code) << code;
    EXPECT_EQ(t::pulseSettingShown(0), "None");
    // A "None" shown by a loaded file reads back as 0, whatever the record held before.
    EXPECT_EQ(t::pulseSettingCode("None"), 0);
    // The all-caps spelling also reads back to 0, so this lookup ignores case at least for "None".
    EXPECT_EQ(t::pulseSettingCode("NONE"), 0);
    // Code 3 lies between valid settings but has no text.
    EXPECT_FALSE(t::pulseSettingShown(3).has_value());

    for (int value : {0, 4, 12}) EXPECT_EQ(t::bezelCode(*t::bezelShown(value)), value) << value;
    // Bezel value 8 is shown as "Stay ON", but only "Stays ON" reads back to 8, so a round trip
    // through the shown text loses this value.
    EXPECT_EQ(t::bezelShown(8), "Stay ON");
    EXPECT_FALSE(t::bezelCode("Stay ON").has_value());
    EXPECT_EQ(t::bezelCode("Stays ON"), 8);

    // Pullback codes 0 to 3 all survive a round trip, and 0 is shown as OFF.
    for (int code = 0; code <= 3; ++code)
        EXPECT_EQ(t::pullbackCode(*t::pullbackText(code)), code) << code;
    EXPECT_EQ(t::pullbackText(0), "OFF");
}

TEST(ConfigText, TwoWayChoicesAndEnableLogic) {
    EXPECT_EQ(t::pulseRateText(1), "Fast Pulse Rate");
    EXPECT_EQ(t::pulseRateText(0), "Slow Pulse Rate");
    EXPECT_EQ(t::pulseRateCode("Slow Pulse Rate"), 0);
    EXPECT_FALSE(t::pulseRateCode("Please Select").has_value());
    EXPECT_EQ(t::acceptanceText(4), "2-way acceptance");
    EXPECT_EQ(t::acceptanceText(0), "4-way acceptance");
    EXPECT_EQ(t::acceptanceCode("2-way acceptance"), 4);
    // Unlike pulseRateCode, any text other than the 2-way wording reads as 0 instead of giving no
    // value.
    EXPECT_EQ(t::acceptanceCode("anything else"), 0);
    EXPECT_TRUE(t::signalIsHigh(t::signalText(true)));
    EXPECT_FALSE(t::signalIsHigh(t::signalText(false)));

    // An alwaysEnabled of 2 decides the text whatever the high flag holds; otherwise
    // enableActiveHigh 64 means active high and 0 means active low.
    EXPECT_EQ(t::enableLogicText(2, 64), "Always Enabled");
    EXPECT_EQ(t::enableLogicText(0, 64), "Active High Enabled");
    EXPECT_EQ(t::enableLogicText(0, 0), "Active Low Enabled");
    // Reading "Always Enabled" yields alwaysEnabled 2 and no enableActiveHigh value. The other two
    // texts yield 64 or 0 for the flag.
    const auto always = t::enableLogicCode("Always Enabled");
    EXPECT_EQ(always.alwaysEnabled, 2);
    EXPECT_FALSE(always.enableActiveHigh.has_value());
    EXPECT_EQ(t::enableLogicCode("Active High Enabled").enableActiveHigh, 64);
    EXPECT_EQ(t::enableLogicCode("Active Low Enabled").enableActiveHigh, 0);
}

// Fields left unset print at their defaults: 0 for numbers and false or 0 for flags. Bytes print
// in decimal, so 0x80 gives 128, 0x23 gives 35 and 0x90 gives 144. The channel arrays hold 20
// entries, mdbBase holds 16, and the JSON ends in a newline.
TEST(ConfigReport, JsonHasEveryFieldInItsForm) {
    ConfigRecord r;
    r.interfaceType = 4;
    r.channelSecurity = {0x01, 0x00, 0x80};
    r.channelEnable = {0x0F, 0xFF, 0xFF};
    r.pulseSetting = 1;
    r.mdbCountryCode = "0840";
    r.mdbScale = 100;
    r.mdbDecimal = 2;
    r.pulseRateFast = 1;
    r.alwaysEnabled = 2;
    r.ventActiveHigh = true;
    r.stickyBill = 128;
    r.batteryMode = 32;
    r.batteryOffTimer = 8;
    r.uvSensitivity = 5;
    r.channelPulses[0] = 1;
    r.channelValue[19] = 20;
    r.mdbBase[15] = 16;
    r.optionsA = 0x23;
    r.optionsB = 0x90;
    r.deviceReserved = {1, 2, 3, 4, 5, 6, 7, 8};
    // Eighteen zeros fill the middle of each 20-entry channel array, so index 0 and index 19 are
    // the only entries set.
    const std::string zeros18 = "0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0";
    EXPECT_EQ(configReportJson(r),
              "{\"interfaceType\": 4, \"channelSecurity\": [1, 0, 128], \"channelEnable\": [15, "
              "255, 255], \"pulseSetting\": 1, \"mdbCountryCode\": \"0840\", \"mdbScale\": 100, "
              "\"mdbDecimal\": 2, \"pulseRateFast\": 1, \"alwaysEnabled\": 2, "
              "\"twoWayAcceptance\": 0, \"magSensor\": 0, \"uvSensor\": 0, \"batteryMode\": 32, "
              "\"pullbackSecurity\": 0, \"bezelMode\": 0, \"ventActiveHigh\": true, "
              "\"alarmActiveHigh\": 0, \"enableActiveHigh\": 0, \"stickyBill\": 128, "
              "\"channelPulses\": [1, " +
                  zeros18 + ", 0], \"channelValue\": [0, " + zeros18 +
                  ", 20], \"mdbBase\": [0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 16], "
                  "\"batteryOffTimer\": 8, \"uvSensitivity\": 5, \"optionsA\": 35, "
                  "\"optionsB\": 144, \"deviceReserved\": [1, 2, 3, 4, 5, 6, 7, 8]}\n");
}

// Interface 7 has no text, so the report prints its raw code. A UV sensitivity of 0 appears with
// the value the panel would show (5). Setting channel 20 in both masks prints "yes" and "H" on
// that channel's row.
TEST(ConfigReport, TextUsesThePanelsWordsOneSettingALine) {
    ConfigRecord r;
    r.interfaceType = 7;
    r.bezelMode = 8;
    r.pullbackSecurity = 2;
    r.batteryOffTimer = 8;
    r.batteryMode = 64;
    r.mdbCountryCode = "0840";
    setChannel(r.channelEnable, 20, true);
    setChannel(r.channelSecurity, 20, true);
    const std::string text = configReportText(r);
    for (const char* line : {
             "Select Interface      code 7 (no text)\n",
             "Pulse per Dollar      None\n",
             "Pull Back Detection   MED Security\n",
             "Bezel Lights Pattern  Stay ON\n",
             "Enable Logic          Active Low Enabled\n",
             "Battery Version       Wake up by Note Insertion, power off after 8 sec\n",
             "ISO Code              0840\n",
             "UV sensitivity        0 (shown as 5)\n",
             "     20  yes      H              0      0          \n",
             "Options byte A        0x00\n",
         })
        EXPECT_NE(text.find(line), std::string::npos) << line << "\nin:\n" << text;
}

}  // namespace
}  // namespace tarnel
