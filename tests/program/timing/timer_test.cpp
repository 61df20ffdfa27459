/*
 * Runs the timer on a headless machine and checks its count, its waits, its share of vector 8 and
 * what it puts back at exit. InitTimer comes before any other timer call; StartTimer then zeroes
 * TickCounter, each delivered interrupt adds 3 while the timer runs, and WaitTimer returns with it
 * stopped. Progress is measured by the machine's own count of interrupts and clocks, so the
 * expected numbers are exact. A test that needs an earlier handler or exit procedure installs it
 * before InitTimer, so that the timer finds it there to chain to.
 */
#include "program/timing/timer.hpp"

#include <gtest/gtest.h>

#include "frontends/headless/headless.hpp"
#include "program/timing/console_keys.hpp"
#include "program/timing/timer_probe.hpp"
#include "support/case_names.hpp"

namespace {
using zk_test::PrintTo;

using timer_probe::AwaitTicks;

constexpr std::int64_t kTick = pc::kClocksPerFastTick;

// The expected ticks are n / 3 rounded up, as a tick adds 3: n = 4 needs 2 ticks (count 6) and n =
// 220 needs 74 (count 222).
struct WaitCase {
  std::uint16_t n;
  std::uint64_t ticks;  // ticks from StartTimer to the return of WaitTimer
  std::string Name() const { return std::to_string(n).insert(0, 1, 'n'); }
};

class WaitTimerAfterStart : public ::testing::TestWithParam<WaitCase> {};

TEST_P(WaitTimerAfterStart, EndsOnTickCeilingOfNOverThree) {
  const WaitCase c = GetParam();
  pc::HeadlessMachine m;
  // Start the timer partway into a tick period, as a real caller would.
  constexpr std::int64_t kStartAt = 1000;
  // The key serves as an alarm: it ends WaitForInput 1000 clocks in, and FlushKeys then discards
  // it.
  m.TypeKeyAt(kStartAt, pc::KeyChar('s'));
  std::uint64_t ticks = 0;
  std::int64_t elapsed = -1;
  std::uint16_t count = 0;
  bool running = true;
  pc::RunResult r = m.Run([&] {
    InitTimer();
    pc::WaitForInput();
    FlushKeys();
    StartTimer();
    const std::uint64_t d0 = pc::TimerInterruptsDelivered();
    const std::int64_t t0 = pc::ElapsedClocks();
    WaitTimer(c.n);
    ticks = pc::TimerInterruptsDelivered() - d0;
    elapsed = pc::ElapsedClocks() - t0;
    count = TickCounter;
    running = TimerRunning;
  });
  ASSERT_EQ(r.exitCode, 0);
  EXPECT_EQ(ticks, c.ticks);
  EXPECT_EQ(count, 3 * c.ticks);
  EXPECT_FALSE(running);
  if (c.ticks > 0) {
    // The first tick arrives after only part of a period, so a wait of k ticks lasts more than k -
    // 1 periods and at most k. For n = 7 that is more than 2 and at most 3.
    EXPECT_GT(elapsed, static_cast<std::int64_t>(c.ticks - 1) * kTick);
    EXPECT_LE(elapsed, static_cast<std::int64_t>(c.ticks) * kTick);
  } else {
    EXPECT_EQ(elapsed, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Counts, WaitTimerAfterStart,
                         ::testing::Values(WaitCase{.n = 0, .ticks = 0}, WaitCase{.n = 1, .ticks = 1},
                                           WaitCase{.n = 2, .ticks = 1}, WaitCase{.n = 3, .ticks = 1},
                                           WaitCase{.n = 4, .ticks = 2}, WaitCase{.n = 7, .ticks = 3},
                                           WaitCase{.n = 220, .ticks = 74}),
                         zk_test::RowNames{});

// A stopped timer is started afresh by WaitTimer; a running one already at n
// is not waited for. Either way the timer is left stopped.
TEST(WaitTimer, StoppedTimerRestartsAndRunningTimerPastNReturnsAtOnce) {
  pc::HeadlessMachine m;
  pc::RunResult r = m.Run([&] {
    InitTimer();
    StartTimer();
    AwaitTicks(3);
    StopTimer();
    ASSERT_EQ(TickCounter, 9);
    std::uint64_t d0 = pc::TimerInterruptsDelivered();
    // The 9 left in the count shows the restart: it becomes 0, which already meets n = 0, so no
    // tick passes.
    WaitTimer(0);
    EXPECT_EQ(TickCounter, 0);
    EXPECT_FALSE(TimerRunning);
    EXPECT_EQ(pc::TimerInterruptsDelivered(), d0);

    // Three ticks make the count 9, so n = 1 is long past and n = 9 is just reached; the
    // comparison has to include equality.
    for (std::uint16_t n : {std::uint16_t{1}, std::uint16_t{9}}) {
      StartTimer();
      AwaitTicks(3);
      d0 = pc::TimerInterruptsDelivered();
      WaitTimer(n);
      EXPECT_EQ(pc::TimerInterruptsDelivered(), d0) << "n = " << n;
      EXPECT_EQ(TickCounter, 9);
      EXPECT_FALSE(TimerRunning);
    }
  });
  EXPECT_EQ(r.exitCode, 0);
}

TEST(TimerReached, TrueWhileStoppedElseComparesCount) {
  pc::HeadlessMachine m;
  pc::RunResult r = m.Run([&] {
    InitTimer();
    // A stopped timer counts as having reached any n, so a loop that polls TimerReached cannot
    // hang when nothing is counting.
    EXPECT_TRUE(TimerReached(0));
    EXPECT_TRUE(TimerReached(65535));
    StartTimer();
    EXPECT_TRUE(TimerReached(0));
    EXPECT_FALSE(TimerReached(1));
    AwaitTicks(1);
    EXPECT_TRUE(TimerReached(3));
    EXPECT_FALSE(TimerReached(4));
    EXPECT_EQ(TickCounter, 3);  // asking changed nothing
    // Stops the timer at 6, which is why even 65535 counts as reached on the next line.
    WaitTimer(6);
    EXPECT_TRUE(TimerReached(65535));
  });
  EXPECT_EQ(r.exitCode, 0);
}

TEST(StopTimer, FreezesCountUntilNextStart) {
  pc::HeadlessMachine m;
  pc::RunResult r = m.Run([&] {
    InitTimer();
    StartTimer();
    AwaitTicks(2);
    StopTimer();
    // Interrupts keep coming while the timer is stopped, or this wait would not end; only the
    // count stands still, at 2 * 3 = 6.
    AwaitTicks(5);
    EXPECT_EQ(TickCounter, 6);
    StartTimer();
    EXPECT_EQ(TickCounter, 0);
    AwaitTicks(1);
    EXPECT_EQ(TickCounter, 3);
  });
  EXPECT_EQ(r.exitCode, 0);
}

TEST(TickCounter, WrapsFrom65535To2After21846Ticks) {
  pc::HeadlessMachine m;
  pc::RunResult r = m.Run([&] {
    InitTimer();
    StartTimer();
    // 21845 * 3 = 65535, the largest 16-bit value. One more tick makes 65538, which wraps to 2, so
    // even 3 no longer counts as reached.
    AwaitTicks(21845);
    EXPECT_EQ(TickCounter, 65535);
    AwaitTicks(1);
    EXPECT_EQ(TickCounter, 2);
    EXPECT_FALSE(TimerReached(3));
  });
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(r.exitCode, 0);
}

// The previous handler on vector 8, standing in for the system's: counts its
// calls and acknowledges the interrupt as the system's does.
int previousHandlerCalls = 0;
void CountingPreviousHandler() {
  ++previousHandlerCalls;
  pc::OutPort(pc::kPicCommandPort, pc::kEndOfInterrupt);
}

TEST(TimerTick, OneEndOfInterruptPerTickAndPreviousHandlerEveryTwentieth) {
  pc::HeadlessMachine m;
  pc::RunResult r = m.Run([&] {
    pc::SetInterruptVector(pc::kTimerVector, CountingPreviousHandler);
    InitTimer();
    // 65536 / 20 is 3276.8, cut to 3276. Twenty fast periods thus take 65520 timer input clocks,
    // slightly less than one standard period of 65536.
    EXPECT_EQ(pc::PitDivisor(), 3276u);
    EXPECT_EQ(pc::PitLastControlByte(), 0x34);
    // Counting starts from zero here so that k / 20 holds below: the first call is due at k = 20,
    // the fifth at k = 100.
    previousHandlerCalls = 0;
    const std::uint64_t d0 = pc::TimerInterruptsDelivered();
    const std::uint64_t e0 = pc::EndOfInterruptsReceived();
    for (int k = 1; k <= 100; ++k) {
      AwaitTicks(1);
      ASSERT_EQ(pc::TimerInterruptsDelivered() - d0, static_cast<std::uint64_t>(k));
      // On every twentieth tick CountingPreviousHandler sends the end of interrupt itself. The
      // totals match only if the timer sends none on those ticks and exactly one on the others.
      ASSERT_EQ(pc::EndOfInterruptsReceived() - e0, static_cast<std::uint64_t>(k)) << "tick " << k;
      ASSERT_EQ(previousHandlerCalls, k / 20) << "tick " << k;
    }
  });
  EXPECT_EQ(r.exitCode, 0);
}

TEST(TimerTick, SystemTimeOfDayKeepsItsPace) {
  pc::HeadlessMachine m;
  pc::RunResult r = m.Run([&] {
    InitTimer();
    const std::uint32_t b0 = pc::BiosTickCount();
    AwaitTicks(400);
    // 400 fast ticks reach the system's handler 400 / 20 = 20 times, and each call adds 1 to the
    // BIOS count.
    EXPECT_EQ(pc::BiosTickCount() - b0, 20u);
  });
  EXPECT_EQ(r.exitCode, 0);
}

enum class EndKind { Return, Terminate0, CtrlCInKeyPressed, CtrlBreakInKeyPressed };

struct EndCase {
  const char* name;
  EndKind kind;
  int exitCode;
};

class TimerRestoredAtEnd : public ::testing::TestWithParam<EndCase> {};

TEST_P(TimerRestoredAtEnd, StandardRateAndPreviousVector) {
  const EndCase c = GetParam();
  pc::HeadlessMachine m;
  // Forty periods is later than the 25 ticks awaited below, so the break key is still to come when
  // the polling loop starts, and the other two kinds end before it arrives.
  m.TypeKeyAt(40 * kTick + 100,
              c.kind == EndKind::CtrlBreakInKeyPressed ? pc::KeyCtrlBreak() : pc::KeyCtrlC());
  bool installed = false;
  pc::RunResult r = m.Run([&] {
    timer_probe::InstallExitRecorder();
    InitTimer();
    // Recorded while the program runs; without it, the checks after the run would also pass for a
    // timer that had never been installed.
    installed =
        pc::GetInterruptVector(pc::kTimerVector) != pc::SystemTimerHandler() && pc::PitDivisor() == 3276;
    StartTimer();
    AwaitTicks(25);
    switch (c.kind) {
      case EndKind::Return:
        return;
      case EndKind::Terminate0:
        pc::Terminate(0);
      case EndKind::CtrlCInKeyPressed:
      case EndKind::CtrlBreakInKeyPressed:
        while (!KeyPressed()) pc::WaitForInterrupt();
        // Reached only if KeyPressed returned true for the break key instead of ending the
        // program.
        ADD_FAILURE() << "the break key did not end the program";
    }
  });
  EXPECT_TRUE(installed);
  EXPECT_EQ(r.exitCode, c.exitCode);
  ASSERT_TRUE(timer_probe::atExit.recorded) << "the exit procedure installed before the timer's did not run";
  // The timer's exit procedure must undo its changes before it chains on, so the recorder already
  // sees the divisor back from 3276 to 65536 and the system's handler on vector 8.
  EXPECT_EQ(timer_probe::atExit.divisor, 65536u);
  EXPECT_EQ(timer_probe::atExit.controlByte, 0x34);
  EXPECT_EQ(timer_probe::atExit.vector8, pc::SystemTimerHandler());
}

INSTANTIATE_TEST_SUITE_P(
    Ends, TimerRestoredAtEnd,
    ::testing::Values(EndCase{.name = "Return", .kind = EndKind::Return, .exitCode = 0},
                      EndCase{.name = "Terminate0", .kind = EndKind::Terminate0, .exitCode = 0},
                      EndCase{.name = "CtrlC", .kind = EndKind::CtrlCInKeyPressed, .exitCode = 255},
                      EndCase{.name = "CtrlBreak", .kind = EndKind::CtrlBreakInKeyPressed, .exitCode = 255}),
    zk_test::RowNames{});

}  // namespace
