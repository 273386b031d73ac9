#include <gtest/gtest.h>

#include "ToolState.h"
#include "ui/LinkCondition.h"

namespace tarnel {
namespace {

TEST(LinkCondition, TheBadgeShowsTheWorstCondition) {
    using C = LinkCondition;
    using H = DeviceHealth;
    struct Case {
        bool portFailed;
        bool linkFound;
        DeviceHealth health;
        LinkCondition condition;
    } cases[] = {
        {false, false, H::Normal, C::Disconnected},
        {false, true, H::Normal, C::Found},
        {false, true, H::Restricted, C::Restricted},
        {false, true, H::EpromCorrupted, C::EpromCorrupted},
        // The health text stays after the link is lost; it no longer speaks of a unit.
        {false, false, H::EpromCorrupted, C::Disconnected},
        {false, false, H::Restricted, C::Disconnected},
        // A port that cannot be opened outranks whatever the last reply said.
        {true, false, H::Normal, C::PortError},
        {true, true, H::Normal, C::PortError},
        {true, true, H::EpromCorrupted, C::PortError},
    };
    for (const auto& c : cases) {
        ToolState state;
        state.portFailed = c.portFailed;
        state.linkFound = c.linkFound;
        state.deviceHealth = c.health;
        EXPECT_EQ(linkCondition(state), c.condition)
            << c.portFailed << c.linkFound << static_cast<int>(c.health);
    }
}

}  // namespace
}  // namespace tarnel
