/*
 * Drives PortScheduler through a hand-moved clock, two repeating timers on that clock, a fake line
 * and a recording event sink, all wired in Rig so every action lands in one time-stamped log. Each
 * table case opens the port at 9600 at time 0 and clears the log. It then advances the clock to
 * each step's time, runs the step, and compares the log up to untilMs. The cases pin down how
 * pauses hold back writes, reopens, discards and timer expiries, and how arrived bytes wait for a
 * settle delay and a receive threshold. The separate tests cover busy(), open failures, isOpen
 * before queued calls run, and ScheduledTimer.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "Fakes.h"
#include "protocol/PortScheduler.h"

namespace tarnel {
namespace {

using namespace std::chrono_literals;
using testing::Bytes;
using Log = std::vector<std::string>;

// A clock moved by hand: actions run in the order of their time, then of their arming.
class FakeClock : public EventClock {
public:
    // Only stores the action with its due time and a rising sequence number; nothing runs until
    // advanceTo, so an action may arm further entries while advanceTo is running.
    void after(std::chrono::milliseconds delay, std::function<void()> action) override {
        m_entries.push_back({m_now + delay, m_nextSeq++, std::move(action)});
    }
    // Runs everything due up to t, including what those actions arm for no later than t.
    void advanceTo(std::chrono::milliseconds t) {
        // Each pass picks the earliest entry, ties broken by arming order, and rescans after
        // running it because the action may have armed new entries that are also due by t.
        for (;;) {
            auto next = std::min_element(m_entries.begin(), m_entries.end(),
                                         [](const Entry& a, const Entry& b) {
                                             return a.due != b.due ? a.due < b.due : a.seq < b.seq;
                                         });
            if (next == m_entries.end() || next->due > t) break;
            // The entry is moved out and erased before its action runs, since the action may push
            // onto m_entries and invalidate the iterator.
            const Entry entry = std::move(*next);
            m_entries.erase(next);
            // During the action now() reads the entry's due time, so what it arms or logs counts
            // from there.
            m_now = entry.due;
            entry.action();
        }
        // Time ends at t even when nothing was due, so later arms count from t; for example,
        // advanceTo(600ms) with one entry due at 500 runs it with now at 500, then leaves now at
        // 600.
        m_now = t;
    }
    [[nodiscard]] std::chrono::milliseconds now() const { return m_now; }

private:
    struct Entry {
        std::chrono::milliseconds due;
        long seq;
        std::function<void()> action;
    };
    std::vector<Entry> m_entries;
    std::chrono::milliseconds m_now{0};
    long m_nextSeq = 0;
};

// A repeating timer on the fake clock, like tmrPoll and tmrGuard.
class ClockTimer : public Timer {
public:
    ClockTimer(FakeClock& clock, std::function<void()> expired)
        : m_clock(clock), m_expired(std::move(expired)) {}
    // Each start bumps the generation, so any expiry armed by an earlier start finds a mismatch
    // and does nothing.
    void start(std::chrono::milliseconds interval) override {
        m_interval = interval;
        m_active = true;
        arm(++m_generation);
    }
    // Bumping the generation here is what cancels the expiry already waiting on the clock, since
    // FakeClock offers no way to remove one.
    void stop() override {
        m_active = false;
        ++m_generation;
    }
    [[nodiscard]] bool isActive() const override { return m_active; }

private:
    void arm(int generation) {
        // A matching expiry re-arms before calling the handler, so the timer repeats every
        // interval. If the handler stops or restarts the timer, the generation changes and the
        // expiry it just armed dies.
        m_clock.after(m_interval, [this, generation] {
            if (generation != m_generation) return;
            arm(generation);
            m_expired();
        });
    }

    FakeClock& m_clock;
    std::function<void()> m_expired;
    std::chrono::milliseconds m_interval{0};
    bool m_active = false;
    int m_generation = 0;
};

// Renders bytes as upper-case two-digit hex joined by single spaces, e.g. {0x27, 0x03} gives "27
// 03", the form the expected tx and rx log lines use.
std::string hex(const Bytes& bytes) {
    std::string out;
    for (const auto b : bytes) {
        // Four chars fit a leading space, two digits and the terminator.
        char buf[4];
        std::snprintf(buf, sizeof buf, "%s%02X", out.empty() ? "" : " ", b);
        out += buf;
    }
    return out;
}

// The line: records what it is told to do, and holds bytes that arrive until they are read.
class FakeDevice : public SerialDevice {
public:
    explicit FakeDevice(std::function<void(const std::string&)> log) : m_log(std::move(log)) {}

    [[nodiscard]] bool isOpen() const override { return m_open; }
    // Logs the asked baud and returns failure as it stands: the line counts as open only when no
    // failure is set, so a test sets failure before calling open.
    std::optional<PortOpenError> open(int, LinkSpeed speed) override {
        m_log("open " + std::to_string(baudOf(speed)));
        m_open = !failure;
        return failure;
    }
    // Closing also drops the waiting bytes, so nothing that arrived before a reopen is read after
    // it.
    void close() override {
        m_log("close");
        m_open = false;
        waiting.clear();
    }
    void write(std::span<const std::uint8_t> bytes) override {
        m_log("tx " + hex(Bytes(bytes.begin(), bytes.end())));
    }
    void discardInput() override {
        m_log("discard");
        waiting.clear();
    }
    [[nodiscard]] std::size_t bytesAvailable() const override { return waiting.size(); }
    // Hands over every waiting byte and leaves the buffer empty in one step.
    std::vector<std::uint8_t> readAll() override { return std::exchange(waiting, {}); }

    Bytes waiting;
    std::optional<PortOpenError> failure;

private:
    std::function<void(const std::string&)> m_log;
    bool m_open = false;
};

// The tool's side: records each event; a test can make an event act like a rule would.
class Recorder : public PortEvents {
public:
    explicit Recorder(std::function<void(const std::string&)> log) : m_log(std::move(log)) {}

    // The scheduler asks for this delay; at the default 20 ms, bytes arriving when nothing holds
    // them are logged as rx 20 ms later, e.g. at 520 after a pause ending at 500.
    [[nodiscard]] std::chrono::milliseconds settleDelay() const override { return settle; }
    void bytesReceived(std::span<const std::uint8_t> bytes) override {
        m_log("rx " + hex(Bytes(bytes.begin(), bytes.end())));
        // Lets a test act inside the receive event, e.g. stop a timer as a rule would, so later
        // cases can see what the scheduler still delivers afterwards.
        if (onBytes) onBytes();
    }
    void pollTimerFired() override { m_log("poll"); }
    void guardTimerFired() override { m_log("guard"); }
    void portOpenFailed(LinkSpeed speed, const PortOpenError& error) override {
        m_log("open failed " + std::to_string(baudOf(speed)) + " " + portErrorText(error));
    }

    std::chrono::milliseconds settle{20};
    std::function<void()> onBytes;

private:
    std::function<void(const std::string&)> m_log;
};

const Bytes kAck{0x27, 0x08, 0x06, 0xFA, 0x99, 0x42};
const Bytes kPoll{0x27, 0x03, 0x06, 0xFA, 0x06, 0xF9};

// The scheduler between a fake line, a fake clock and a recording tool; every entry of the
// log is stamped with the clock's time in ms.
struct Rig {
    FakeClock clock;
    Log log;
    FakeDevice device{[this](const std::string& s) { note(s); }};
    Recorder events{[this](const std::string& s) { note(s); }};
    ClockTimer tmrPoll{clock, [this] { scheduler.pollExpired(); }};
    ClockTimer tmrGuard{clock, [this] { scheduler.guardExpired(); }};
    // Members are built in declaration order, so the clock exists before the timers that hold it,
    // and the scheduler is built last from the parts above it; the timer lambdas reach scheduler
    // only when a timer fires.
    PortScheduler scheduler{device, clock, tmrPoll, tmrGuard};

    // Attaches the recorder so received bytes, timer expiries and open failures reach the log.
    Rig() { scheduler.setEvents(&events); }
    void note(const std::string& s) {
        log.push_back(std::to_string(clock.now().count()) + " " + s);
    }
    // Bytes reach the line; the port raises its receive event.
    void arrive(const Bytes& bytes) {
        // Bytes are put on the device before the event is raised, so they are there when the
        // scheduler looks.
        device.waiting.insert(device.waiting.end(), bytes.begin(), bytes.end());
        scheduler.bytesArrived();
    }
    // The port open at 9600 at time 0, with nothing logged.
    void opened() {
        scheduler.open(1, LinkSpeed::B9600);
        // Runs whatever the open armed for time 0, so each case starts from an empty log with
        // nothing pending from the open.
        clock.advanceTo(0ms);
        log.clear();
    }
};

struct Step {
    int atMs;
    std::function<void(Rig&)> act;
};

struct Case {
    const char* name;
    std::vector<Step> steps;
    int untilMs;
    Log expected;
};

// Gives gtest the case name when it prints a failing parameter, rather than a dump of the struct.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class PortSchedulerCases : public ::testing::TestWithParam<Case> {};

TEST_P(PortSchedulerCases, CarriesOutCallsAndEventsInTheRightOrderAtTheRightTime) {
    const Case& c = GetParam();
    Rig rig;
    rig.opened();
    for (const Step& step : c.steps) {
        // Steps are listed in rising atMs: everything due by then runs first, and then the step
        // acts at that time.
        rig.clock.advanceTo(std::chrono::milliseconds{step.atMs});
        step.act(rig);
    }
    rig.clock.advanceTo(std::chrono::milliseconds{c.untilMs});
    EXPECT_EQ(rig.log, c.expected);
}

// A reopen as the rules ask for one: close, half a second's pause, threshold 1, open.
void reopen(Rig& r, LinkSpeed speed) {
    r.scheduler.close();
    r.scheduler.pause(500ms);
    r.scheduler.setReceiveThreshold(1);
    r.scheduler.open(1, speed);
}

// In TimerExpiringDuringAPause, a poll every 300 ms ticks at 300, 600, 900 and 1200 inside a pause
// from 250 to 1250. All of these come out as one poll at 1250, and the ticks resume at 1500. In
// SettleDelayIsItselfAPause, bytes at 290 wait until 310, so the poll due at 300 is held and
// follows the rx. With a threshold of 6, three bytes at 100 are not read; the other three at 200
// complete six, which are read after the settle, at 220.
INSTANTIATE_TEST_SUITE_P(
    Table, PortSchedulerCases,
    ::testing::Values(
        Case{"PauseHoldsBackTheWriteAfterIt",
             {{0,
               [](Rig& r) {
                   // The pause runs from 0 to 500, so the write is held and goes out at 500.
                   r.scheduler.pause(500ms);
                   r.scheduler.write(kPoll);
               }}},
             600,
             {"500 tx 27 03 06 FA 06 F9"}},
        Case{"ReopenWaitsOutItsPauseThenWrites",
             {{100,
               [](Rig& r) {
                   // Traced at 100: the close runs at once, the 500 ms pause ends at 600, then the
                   // open at 19200 and the write follow in call order at 600.
                   reopen(r, LinkSpeed::B19200);
                   r.scheduler.write(kPoll);
               }}},
             700,
             {"100 close", "600 open 19200", "600 tx 27 03 06 FA 06 F9"}},
        Case{"ReopenAskedForDuringAPauseRunsAfterIt",
             {{0, [](Rig& r) { r.scheduler.pause(300ms); }},
              {100, [](Rig& r) { reopen(r, LinkSpeed::B38400); }}},
             900,
             {"300 close", "800 open 38400"}},
        Case{"TimerExpiringDuringAPauseIsDeliveredOnceWhenItEnds",
             {{0, [](Rig& r) { r.tmrPoll.start(300ms); }},
              {250, [](Rig& r) { r.scheduler.pause(1000ms); }}},
             1600,
             {"1250 poll", "1500 poll"}},
        Case{"GuardExpiringDuringAReopenComesAfterTheHeldCalls",
             {{0, [](Rig& r) { r.tmrGuard.start(500ms); }},
              {100,
               [](Rig& r) {
                   // The guard falls due at 500, inside the pause; it is held and comes at 600,
                   // after the open and the write that were asked for before it.
                   reopen(r, LinkSpeed::B19200);
                   r.scheduler.write(kPoll);
               }}},
             650,
             {"100 close", "600 open 19200", "600 tx 27 03 06 FA 06 F9", "600 guard"}},
        Case{"BytesArrivingDuringAPauseAreReadWhenItEndsAfterTheSettleDelay",
             {{0, [](Rig& r) { r.scheduler.pause(500ms); }}, {100, [](Rig& r) { r.arrive(kAck); }}},
             600,
             {"520 rx 27 08 06 FA 99 42"}},
        Case{"HeldBytesComeBeforeAHeldTimer",
             {{0, [](Rig& r) { r.tmrPoll.start(300ms); }},
              {100, [](Rig& r) { r.scheduler.pause(450ms); }},
              {200, [](Rig& r) { r.arrive(kAck); }}},
             650,
             {"570 rx 27 08 06 FA 99 42", "570 poll", "600 poll"}},
        Case{"HeldTimerStoppedByTheBytesBeforeItIsNotDelivered",
             {{0,
               [](Rig& r) {
                   // The hook stops the poll when the held ack is read at 570. The poll expiry
                   // held since 300 is then dropped, and no later tick comes.
                   r.tmrPoll.start(300ms);
                   r.events.onBytes = [&r] { r.tmrPoll.stop(); };
               }},
              {100, [](Rig& r) { r.scheduler.pause(450ms); }},
              {200, [](Rig& r) { r.arrive(kAck); }}},
             1000,
             {"570 rx 27 08 06 FA 99 42"}},
        Case{"SettleDelayIsItselfAPause",
             {{0, [](Rig& r) { r.tmrPoll.start(300ms); }}, {290, [](Rig& r) { r.arrive(kAck); }}},
             350,
             {"310 rx 27 08 06 FA 99 42", "310 poll"}},
        Case{"RightAfterAnAcknowledgeBytesAreReadAtOnce",
             {{0, [](Rig& r) { r.events.settle = 0ms; }}, {100, [](Rig& r) { r.arrive(kAck); }}},
             200,
             {"100 rx 27 08 06 FA 99 42"}},
        Case{"ThresholdHoldsBackAnAcknowledgeSplitThreeAndThree",
             {{0, [](Rig& r) { r.scheduler.setReceiveThreshold(6); }},
              {100, [](Rig& r) { r.arrive(Bytes(kAck.begin(), kAck.begin() + 3)); }},
              {200, [](Rig& r) { r.arrive(Bytes(kAck.begin() + 3, kAck.end())); }}},
             300,
             {"220 rx 27 08 06 FA 99 42"}},
        Case{"LoweringTheThresholdReadsWhatIsAlreadyWaiting",
             {{0, [](Rig& r) { r.scheduler.setReceiveThreshold(45); }},
              {100, [](Rig& r) { r.arrive(kAck); }},
              {200, [](Rig& r) { r.scheduler.setReceiveThreshold(6); }}},
             300,
             {"220 rx 27 08 06 FA 99 42"}},
        Case{"DiscardTakesEffectInOrder",
             {{0,
               [](Rig& r) {
                   // The discard is queued behind the pause, so at 100 it removes the ack that
                   // arrived at 50 before it was read, and the write follows.
                   r.scheduler.pause(100ms);
                   r.scheduler.discardInput();
                   r.scheduler.write(kPoll);
               }},
              {50, [](Rig& r) { r.arrive(kAck); }}},
             200,
             {"100 discard", "100 tx 27 03 06 FA 06 F9"}},
        Case{"WritesToAClosedPortGoNowhere",
             {{0,
               [](Rig& r) {
                   // After the close, the write produces no tx line.
                   r.scheduler.close();
                   r.scheduler.write(kPoll);
               }}},
             100,
             {"0 close"}}),
    [](const auto& info) { return std::string(info.param.name); });

// busy() holds for the pause up to but not at its end (true at 499, false at 500), and for the 20
// ms settle after bytes arrive, ending at 520.
TEST(PortScheduler, BusyCoversThePausesAndTheSettleDelayOnly) {
    Rig rig;
    rig.opened();
    EXPECT_FALSE(rig.scheduler.busy());
    rig.scheduler.pause(500ms);
    EXPECT_TRUE(rig.scheduler.busy());
    rig.clock.advanceTo(499ms);
    EXPECT_TRUE(rig.scheduler.busy());
    rig.clock.advanceTo(500ms);
    EXPECT_FALSE(rig.scheduler.busy());
    rig.arrive(kAck);
    EXPECT_TRUE(rig.scheduler.busy());
    rig.clock.advanceTo(520ms);
    EXPECT_FALSE(rig.scheduler.busy());
}

// The error can be read through lastOpenError as soon as open returns. portOpenFailed is raised
// only once the clock runs, here at 0 ms.
TEST(PortScheduler, OpenFailureIsKnownAtOnceAndReportedAfterTheCurrentEvent) {
    Rig rig;
    rig.device.failure = PortOpenError{PortFault::Missing, "/dev/ttyUSB7"};
    rig.scheduler.open(1, LinkSpeed::B9600);
    EXPECT_FALSE(rig.scheduler.isOpen());
    ASSERT_TRUE(rig.scheduler.lastOpenError());
    EXPECT_EQ(rig.scheduler.lastOpenError()->fault, PortFault::Missing);
    EXPECT_EQ(rig.log, (Log{"0 open 9600"}));
    rig.clock.advanceTo(0ms);
    EXPECT_EQ(rig.log, (Log{"0 open 9600", "0 open failed 9600 /dev/ttyUSB7: does not exist"}));

    // A later open that works clears it.
    rig.device.failure.reset();
    rig.scheduler.open(1, LinkSpeed::B9600);
    EXPECT_TRUE(rig.scheduler.isOpen());
    EXPECT_FALSE(rig.scheduler.lastOpenError());
}

// The scheduler reports the queued open while the device is still closed during the 500 ms pause;
// lineLost turns it false at once.
TEST(PortScheduler, IsOpenAnswersForTheCallsMadeBeforeTheyAreCarriedOut) {
    Rig rig;
    rig.opened();
    reopen(rig, LinkSpeed::B19200);
    EXPECT_TRUE(rig.scheduler.isOpen());
    EXPECT_FALSE(rig.device.isOpen());
    // The reopen was asked for at 0, so its pause ends at 500 and the device is open again.
    rig.clock.advanceTo(500ms);
    EXPECT_TRUE(rig.device.isOpen());
    rig.scheduler.lineLost();
    EXPECT_FALSE(rig.scheduler.isOpen());
}

TEST(PortScheduler, ATimerRestartedAfterAReopeningStartsWhenThePauseEnds) {
    Rig rig;
    rig.opened();
    // Routes start and stop through the scheduler, so they wait behind queued calls in order.
    ScheduledTimer poll(rig.scheduler, rig.tmrPoll);
    poll.start(300ms);
    rig.clock.advanceTo(100ms);
    rig.log.clear();
    // A configuration read: reopen, then the poll is held while the request goes out.
    reopen(rig, LinkSpeed::B9600);
    // Stop, write and start queue behind the pause in call order; the restart happens at 600, so
    // its first tick is at 900.
    poll.stop();
    rig.scheduler.write(Bytes{0x27, 0x03, 0x06, 0xFA, 0x20, 0xDF});
    poll.start(300ms);
    EXPECT_TRUE(poll.isActive());
    EXPECT_TRUE(rig.tmrPoll.isActive());  // the old start runs until the queued stop
    // The expiry at 300 ms fell in the pause and died with the stop; the restart counts
    // from the request.
    rig.clock.advanceTo(1000ms);
    EXPECT_EQ(rig.log, (Log{"100 close", "600 open 9600", "600 tx 27 03 06 FA 20 DF", "900 poll"}));
}

// With no pause or call queued, ScheduledTimer's start and stop reach the underlying timer at
// once.
TEST(PortScheduler, ATimerCallWithNothingQueuedTakesEffectAtOnce) {
    Rig rig;
    rig.opened();
    ScheduledTimer guard(rig.scheduler, rig.tmrGuard);
    guard.start(1500ms);
    EXPECT_TRUE(rig.tmrGuard.isActive());
    guard.stop();
    EXPECT_FALSE(rig.tmrGuard.isActive());
    EXPECT_FALSE(guard.isActive());
}

}  // namespace
}  // namespace tarnel
