// Arbitrary text as a configuration file (.cfg): the whole-file check, and the load that puts a
// checked file on the configuration panel, in normal and advanced mode, over panels built from
// different device configurations.
//
// Properties: a file is either taken whole or refused with the line and the reason, and a
// refused file leaves the panel as it was; what is taken lies within its fields and survives
// being saved in the current layout; after a load every list shows one of its own items (or
// the caption of no item it had before), the UV slider stands within its range and the
// security buttons read "L" or "H"; the panel then reads back into a record or names the box
// that stops it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <variant>
#include <vector>

#include "Fakes.h"
#include "FuzzHome.h"
#include "FuzzInput.h"
#include "ToolState.h"
#include "cfgfile/CfgFile.h"
#include "cfgfile/ConfigFiles.h"
#include "config/ConfigText.h"
#include "panel/ConfigPanel.h"
#include "panel/PanelControl.h"
#include "settings/FlashIni.h"
#include "ui/MainModel.h"

namespace {

using namespace tarnel;
using tarnel::fuzz::FuzzHome;
using tarnel::fuzz::FuzzInput;

// What lstPulse shows for the file's "no pulses" (line 3 = 4): no item of the list.
constexpr std::string_view kPulseNoneShown = "None";

// The fields of a file, as numbers and lines, to compare two reads of it.
std::vector<std::string> fieldsOf(const CfgContent& c, bool withCurrentOnly) {
    std::vector<std::string> out;
    for (int v : {c.interfaceCode, c.pulseRate, c.pulse, c.pullback, c.bezel, c.acceptance,
                  c.enable, c.vent, c.mag, c.alarm})
        out.push_back(std::to_string(v));
    if (withCurrentOnly) {
        out.push_back(std::to_string(c.uv));
        out.push_back(std::to_string(c.uvLevel.value_or(-1)));
        out.push_back(std::to_string(c.batteryMode.value_or(-1)));
        out.push_back(c.batteryTimer.value_or("-"));
    }
    out.push_back(c.text1);
    out.push_back(c.text2);
    out.push_back(c.text3);
    for (std::size_t i = 0; i < CfgContent::kChannels; ++i) {
        out.push_back(std::to_string(c.enables[i]));
        out.push_back(std::to_string(c.security[i]));
        out.push_back(c.pulses[i]);
        out.push_back(c.vend[i]);
    }
    for (const auto& m : c.mdb) out.push_back(m);
    return out;
}

void checkContent(const CfgContent& c) {
    FUZZ_CHECK(c.interfaceCode >= 0 && c.interfaceCode <= 8, "the interface code is 0..8");
    FUZZ_CHECK(c.pulseRate >= 0 && c.pulseRate <= 1 && c.pulse >= 0 && c.pulse <= 4 &&
                   c.pullback >= 0 && c.pullback <= 3 && c.bezel >= 1 && c.bezel <= 4 &&
                   c.acceptance >= 0 && c.acceptance <= 1 && c.enable >= 0 && c.enable <= 2 &&
                   c.vent >= 0 && c.vent <= 1 && c.alarm >= 0 && c.alarm <= 1,
               "every list position taken lies within its list");
    FUZZ_CHECK(c.mag >= 0 && c.mag <= 1 && c.uv >= 0 && c.uv <= 1, "checks are 0 or 1");
    FUZZ_CHECK(!c.uvLevel || (*c.uvLevel >= 0 && *c.uvLevel <= 9), "the UV level is 0..9");
    FUZZ_CHECK(!c.batteryMode || (*c.batteryMode >= 0 && *c.batteryMode <= 2),
               "the battery mode is 0..2");
    FUZZ_CHECK(c.uvLevel.has_value() == (c.layout == CfgLayout::Current),
               "only the current layout has a UV level");
    for (const int e : c.enables) FUZZ_CHECK(e == 0 || e == 1, "a channel enable is 0 or 1");

    // Saved in the current layout and read again, the file gives the same values.
    const auto again = parseCfg(formatCfg(c));
    const auto* read = std::get_if<CfgContent>(&again);
    FUZZ_CHECK(read != nullptr, "what a file gave can be saved and read again");
    FUZZ_CHECK(read->layout == CfgLayout::Current, "a saved file has the current layout");
    const bool current = c.layout == CfgLayout::Current;
    FUZZ_CHECK(fieldsOf(*read, current) == fieldsOf(c, current),
               "what a file gave survives being saved and read again");
}

// The controls of the panel that are lists.
const std::vector<Pc>& lists() {
    static const std::vector<Pc> all = [] {
        std::vector<Pc> out;
        for (std::size_t i = 0; i < kPanelControlCount; ++i) {
            const auto c = static_cast<Pc>(i);
            if (panelControlInfo(c).kind == PanelKind::List) out.push_back(c);
        }
        return out;
    }();
    return all;
}

// Every control's state, to see that a refused file changed nothing.
std::vector<std::string> panelSnapshot(const ConfigPanel& panel) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < kPanelControlCount; ++i) {
        const PanelControlState& s = panel.state(static_cast<Pc>(i));
        std::string line = s.text + '\x01' + (s.visible ? '1' : '0') + (s.enabled ? '1' : '0') +
                           (s.checked ? '1' : '0') + std::to_string(s.value);
        for (const auto& item : s.items) line += '\x02' + item;
        out.push_back(std::move(line));
    }
    return out;
}

class Run {
public:
    Run(std::uint8_t setup, std::string_view file) : m_file(file) {
        m_model.setView(&m_view);
        m_state.advancedMode = setup & 1;
        m_panel.setAdvancedTab((setup & 1) != 0);
        ConfigRecord& r = m_state.configRecord;
        r.interfaceType = static_cast<std::uint8_t>(setup >> 1 & 0x0F);
        r.pulseSetting = static_cast<std::uint8_t>(setup >> 5);
        m_panel.fillPanel();
    }

    void go() {
        const auto parsed = parseCfg(m_file);
        // TARNEL_FUZZ_TRACE=1 shows what the check made of the file, to follow a finding.
        if (std::getenv("TARNEL_FUZZ_TRACE") != nullptr) {
            if (const auto* damage = std::get_if<CfgDamage>(&parsed))
                std::fprintf(stderr, "damaged at line %d: %s\n", damage->line,
                             damage->reason.c_str());
            else
                std::fprintf(stderr, "checked, layout %d\n",
                             static_cast<int>(std::get<CfgContent>(parsed).layout));
        }
        if (const auto* damage = std::get_if<CfgDamage>(&parsed)) {
            FUZZ_CHECK(damage->line >= 1 && !damage->reason.empty(),
                       "a refused file names its line and the reason");
        } else {
            checkContent(std::get<CfgContent>(parsed));
        }

        const std::filesystem::path path = FuzzHome::instance().dir() / "fuzz.cfg";
        {
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out.write(m_file.data(), static_cast<std::streamsize>(m_file.size()));
        }
        const auto before = panelSnapshot(m_panel);
        std::vector<std::string> noItem;
        for (const Pc list : lists()) noItem.push_back(m_panel.text(list));

        const auto outcome = m_files.load(path.string());
        if (std::holds_alternative<CfgDamage>(parsed)) {
            FUZZ_CHECK(outcome == ConfigFiles::LoadOutcome::Damaged,
                       "a file that fails the check is refused as damaged");
            FUZZ_CHECK(!m_files.lastError().empty(), "a refused file says why");
            FUZZ_CHECK(panelSnapshot(m_panel) == before, "a refused file changes nothing");
            return;
        }
        FUZZ_CHECK(outcome == ConfigFiles::LoadOutcome::Loaded, "a checked file is loaded");
        checkPanel(noItem);
        ConfigRecord record = m_state.configRecord;
        const auto failure = m_panel.readPanelInto(record);
        FUZZ_CHECK(!failure || !failure->message.empty(),
                   "a panel that cannot be read names the box and why");
    }

private:
    void checkPanel(const std::vector<std::string>& noItemBefore) const {
        const auto& all = lists();
        for (std::size_t i = 0; i < all.size(); ++i) {
            const Pc list = all[i];
            const auto& items = m_panel.items(list);
            const std::string& text = m_panel.text(list);
            const bool anItem = std::find(items.begin(), items.end(), text) != items.end();
            const bool noItem = text == config_text::kPleaseSelect || text == noItemBefore[i] ||
                                (list == Pc::lstPulse && text == kPulseNoneShown);
            FUZZ_CHECK(anItem || noItem, "a loaded list shows one of its own items");
        }
        const int slider = m_panel.value(Pc::Slider1);
        FUZZ_CHECK(slider >= ConfigPanel::kSliderMin && slider <= ConfigPanel::kSliderMax,
                   "the UV slider stands within its range");
        for (int i = 0; i < kPanelChannels; ++i) {
            const std::string& s = m_panel.text(at(Pc::cmdButton1_0, i));
            FUZZ_CHECK(s == "L" || s == "H", "a security button reads L or H");
        }
    }

    std::string_view m_file;
    ToolState m_state;
    MainModel m_model;
    testing::FakeView m_view;
    ConfigPanel m_panel{m_state, m_model, FuzzHome::instance().dir()};
    FlashIni m_settings{FuzzHome::instance().dir()};
    ConfigFiles m_files{m_panel, m_state, m_model, m_settings, FuzzHome::instance().dir()};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput in(data, size);
    const std::uint8_t setup = in.byte();
    Run run(setup, tarnel::fuzz::asText(in.rest()));
    run.go();
    return 0;
}
