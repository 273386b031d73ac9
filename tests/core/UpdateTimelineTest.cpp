#include <gtest/gtest.h>

#include "ToolState.h"
#include "update/UpdateTimeline.h"

namespace tarnel {
namespace {

using namespace std::chrono_literals;

class FakeClock : public SteadyClock {
public:
    [[nodiscard]] std::chrono::milliseconds now() const override { return t; }
    std::chrono::milliseconds t{100000};
};

class UpdateTimelineTest : public ::testing::Test {
protected:
    // An update of `total` wire bytes starting now at the speed given.
    void start(std::size_t total, LinkSpeed speed) {
        state.updatePhase = UpdatePhase::ProgrammingMode;
        state.linkSpeed = speed;
        state.lastUpdate = UpdateRecord{};
        state.lastUpdate.shown = true;
        state.lastUpdate.bytesTotal = total;
        timeline.observe(state);
    }
    void at(std::chrono::milliseconds since, std::size_t sent) {
        clock.t += since;
        state.updatePhase = UpdatePhase::Programming;
        state.lastUpdate.bytesSent = sent;
        timeline.observe(state);
    }

    FakeClock clock;
    ToolState state;
    UpdateTimeline timeline{clock};
};

TEST_F(UpdateTimelineTest, BeforeAnyByteTheWireTimeOfTheWholeImageIsTheEstimate) {
    // 19200 bytes at 19200 baud: ten bits a byte, ten seconds.
    start(19200, LinkSpeed::B19200);
    clock.t += 1500ms;  // erasing
    state.updatePhase = UpdatePhase::Erasing;
    timeline.observe(state);
    EXPECT_EQ(timeline.elapsed(), 1500ms);
    EXPECT_EQ(timeline.remaining(), 10s);
    EXPECT_EQ(timeline.text(), "Elapsed 0:01 - about 0:10 left");
}

TEST_F(UpdateTimelineTest, AtWireSpeedTheEstimateIsTheBytesStillToSend) {
    start(38400, LinkSpeed::B38400);  // ten seconds at 38400
    at(1000ms, 0);
    at(2500ms, 9600);                     // at the wire's pace: 7.5 s of the 10 s are left
    EXPECT_EQ(timeline.remaining(), 8s);  // 7.5 s rounded up
    at(2500ms, 19200);
    EXPECT_EQ(timeline.remaining(), 5s);
    EXPECT_EQ(timeline.text(), "Elapsed 0:06 - about 0:05 left");
}

TEST_F(UpdateTimelineTest, ADeviceSlowerThanTheWireIsTimedByItsPace) {
    start(19200, LinkSpeed::B19200);  // 10 s on the wire
    at(0ms, 192);                     // pace measured from here
    // A quarter of the image in 10 s: the device writes at a quarter of the wire's speed.
    at(10000ms, 192 + 4800);
    // 14208 bytes left at 480 bytes a second (wire alone would say 7.4 s).
    EXPECT_EQ(timeline.remaining(), 30s);
}

TEST_F(UpdateTimelineTest, APaceSeenTooBrieflyIsNotTrusted) {
    start(19200, LinkSpeed::B19200);
    at(0ms, 192);
    at(1000ms, 192 + 1000);                // slow, but only a second and 5 % have been seen
    EXPECT_EQ(timeline.remaining(), 10s);  // (19200 - 1192) bytes on the wire: 9.4 s
}

TEST_F(UpdateTimelineTest, WhatFollowsTheLastBlockIsFinishingAndTheEndStopsTheClock) {
    start(1920, LinkSpeed::B19200);
    at(2000ms, 1920);
    EXPECT_FALSE(timeline.remaining().has_value());
    EXPECT_EQ(timeline.text(), "Elapsed 0:02 - finishing");
    clock.t += 44000ms;
    state.updatePhase = UpdatePhase::Verified;
    state.lastUpdateOutcome = UpdateOutcome::Programmed;
    timeline.observe(state);
    clock.t += 60000ms;  // the clock stood still for the result
    timeline.observe(state);
    EXPECT_EQ(timeline.elapsed(), 46000ms);
    EXPECT_EQ(timeline.text(), "Took 0:46");
}

TEST_F(UpdateTimelineTest, RepeatedBlocksNeverMakeTheEstimateNegative) {
    start(1000, LinkSpeed::B9600);
    at(3000ms, 1200);
    EXPECT_FALSE(timeline.remaining().has_value());
}

TEST_F(UpdateTimelineTest, NothingIsShownOnceTheActivityLineSpeaksOfAnotherUnit) {
    start(1000, LinkSpeed::B9600);
    at(1000ms, 100);
    state.updatePhase = UpdatePhase::Idle;
    timeline.observe(state);
    EXPECT_EQ(timeline.text(), "Took 0:01");
    state.lastUpdate = UpdateRecord{};
    timeline.observe(state);
    EXPECT_EQ(timeline.text(), "");
    EXPECT_FALSE(timeline.elapsed().has_value());
}

TEST_F(UpdateTimelineTest, ANewUpdateStartsTheClockAgain) {
    start(1000, LinkSpeed::B9600);
    at(5000ms, 1000);
    state.updatePhase = UpdatePhase::Idle;
    timeline.observe(state);
    clock.t += 1000ms;
    start(1000, LinkSpeed::B9600);
    clock.t += 2000ms;
    timeline.observe(state);
    EXPECT_EQ(timeline.elapsed(), 2000ms);
}

TEST(UpdateTimelineClock, MinutesAndSecondsThenHours) {
    EXPECT_EQ(UpdateTimeline::clockText(0s), "0:00");
    EXPECT_EQ(UpdateTimeline::clockText(7s), "0:07");
    EXPECT_EQ(UpdateTimeline::clockText(750s), "12:30");
    EXPECT_EQ(UpdateTimeline::clockText(3723s), "1:02:03");
}

}  // namespace
}  // namespace tarnel
