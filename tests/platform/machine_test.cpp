// The emulated PC's devices, seen through the program's and the front end's
// interfaces only: every check runs a small program on the headless machine.
#include "platform/machine.hpp"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/wait.h>
#endif
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "frontends/headless/headless.hpp"
#include "platform/platform.hpp"
#include "platform/run_input.hpp"
#include "support/case_names.hpp"

namespace {

using zk_test::PrintTo;

// Runs one program on a fresh headless machine, keys typed as scripted.
pc::RunResult RunWith(const std::function<void()>& program, pc::HeadlessConfig config = {},
                      const std::vector<pc::ScriptedKey>& keys = {}) {
  pc::HeadlessMachine machine(config);
  for (const pc::ScriptedKey& key : keys) machine.TypeKeyAt(key.atClocks, key.key);
  return machine.Run(program);
}

constexpr std::uint32_t kBiosTicksPerDay = 0x1800B0;  // the BIOS day's count of 65536-clock ticks

void ProgramTimerRate(std::uint16_t divisor) {
  pc::OutPort(pc::kPitControlPort, 0x34);
  pc::OutPort(pc::kPitCounter0Port, static_cast<std::uint8_t>(divisor & 0xFF));
  pc::OutPort(pc::kPitCounter0Port, static_cast<std::uint8_t>(divisor >> 8));
}

// A timer handler of the program's own, counting and acknowledging.
int gOwnTicks = 0;
void AcknowledgingHandler() {
  ++gOwnTicks;
  pc::OutPort(pc::kPicCommandPort, pc::kEndOfInterrupt);
}
void ForgetfulHandler() {
  ++gOwnTicks;
}

// ----------------------------------------------------------- console echo

// Console output lands on the text screen at the cursor. Where a cell's
// foreground and background colours are equal the text could not be read,
// so it takes light grey on black; every other attribute stays.
struct EchoCase {
  const char* name;
  std::uint8_t before, after;
};

class ConsoleEcho : public ::testing::TestWithParam<EchoCase> {};

TEST_P(ConsoleEcho, WritesLegibly) {
  const EchoCase& c = GetParam();
  std::array<std::uint8_t, pc::kTextScreenBytes> screen{};
  RunWith([&] {
    std::uint8_t* text = pc::TextScreenMemory();
    for (std::size_t i = 0; i < pc::kTextScreenBytes; i += 2) {
      text[i] = '.';
      text[i + 1] = c.before;
    }
    for (char ch : std::string("\n\r Ab")) pc::ConsoleWriteChar(static_cast<std::uint8_t>(ch));
    std::copy_n(text, screen.size(), screen.begin());
  });
  const std::size_t row = pc::kTextColumns * 2;  // the second row: after line feed and carriage return
  EXPECT_EQ(screen[row], ' ');
  EXPECT_EQ(screen[row + 2], 'A');
  EXPECT_EQ(screen[row + 4], 'b');
  for (std::size_t cell : {row, row + 2, row + 4}) EXPECT_EQ(screen[cell + 1], c.after) << cell;
  // Cells that got no character keep their attribute.
  EXPECT_EQ(screen[1], c.before);
  EXPECT_EQ(screen[row + 7], c.before);
}

INSTANTIATE_TEST_SUITE_P(
    Attributes, ConsoleEcho,
    ::testing::Values(EchoCase{"BlackOnBlack", 0x00, 0x07}, EchoCase{"BlueOnBlue", 0x11, 0x07},
                      EchoCase{"WhiteOnWhite", 0xFF, 0x07}, EchoCase{"GreyOnBlack", 0x07, 0x07},
                      EchoCase{"YellowOnBlue", 0x1E, 0x1E}, EchoCase{"BlackOnGrey", 0x70, 0x70},
                      EchoCase{"DarkGreyOnBlack", 0x08, 0x08}),
    zk_test::RowNames{});

// ------------------------------------------------------------------- DAC

struct DacCase {
  const char* name;
  std::uint8_t index;
  std::vector<std::uint8_t> data;
  std::vector<std::pair<int, std::array<std::uint8_t, 3>>> changed;  // every other register keeps its value
  std::uint64_t triples;
};

TEST(Dac, IndexThenTriplesFillConsecutiveRegistersWithSixBitValues) {
  const std::vector<DacCase> cases = {
      {"one register", 5, {97, 10, 63}, {{5, {33, 10, 63}}}, 1},
      {"on to the next", 20, {1, 2, 3, 4, 5, 6}, {{20, {1, 2, 3}}, {21, {4, 5, 6}}}, 2},
      {"high bits dropped", 0, {255, 128, 64}, {{0, {63, 0, 0}}}, 1},
      {"wraps past 255", 255, {7, 8, 9, 10, 11, 12}, {{255, {7, 8, 9}}, {0, {10, 11, 12}}}, 2},
      {"half a triple changes nothing", 9, {50, 51}, {}, 0},
  };
  for (const DacCase& c : cases) {
    SCOPED_TRACE(c.name);
    RunWith([&] {
      pc::DacArray expected = pc::DacRegisters();
      for (const auto& [reg, rgb] : c.changed) expected[reg] = rgb;
      const std::uint64_t before = pc::DacRegisterWrites();
      pc::OutPort(pc::kDacWriteIndexPort, c.index);
      for (std::uint8_t v : c.data) pc::OutPort(pc::kDacDataPort, v);
      EXPECT_EQ(pc::DacRegisters(), expected);
      EXPECT_EQ(pc::DacRegisterWrites() - before, c.triples);
    });
  }
}

TEST(Dac, WritingTheIndexRestartsTheTriple) {
  RunWith([] {
    pc::DacArray expected = pc::DacRegisters();
    expected[40] = {11, 12, 13};
    pc::OutPort(pc::kDacWriteIndexPort, 30);
    pc::OutPort(pc::kDacDataPort, 1);
    pc::OutPort(pc::kDacDataPort, 2);
    pc::OutPort(pc::kDacWriteIndexPort, 40);
    for (const std::uint8_t v : std::array<std::uint8_t, 3>{11, 12, 13}) pc::OutPort(pc::kDacDataPort, v);
    EXPECT_EQ(pc::DacRegisters(), expected);
  });
}

// ------------------------------------------------------------ interval timer

TEST(Timer, DivisorSetsTheTickPeriodAndHaltingJumpsToEachTick) {
  struct Case {
    std::uint16_t written;
    std::int64_t period;
  };
  for (Case c : {Case{3276, 3276}, Case{0, 65536}, Case{1, 1}, Case{0x1234, 0x1234}}) {
    SCOPED_TRACE(c.written);
    RunWith([c] {
      pc::SetInterruptVector(pc::kTimerVector, AcknowledgingHandler);
      pc::WaitForInterrupt();  // power-on rate: the first tick after 65536 clocks
      ASSERT_EQ(pc::ElapsedClocks(), 65536);
      ProgramTimerRate(c.written);
      EXPECT_EQ(pc::PitLastControlByte(), 0x34);
      EXPECT_EQ(pc::PitDivisor(), static_cast<std::uint32_t>(c.period));
      const std::int64_t programmedAt = pc::ElapsedClocks();
      gOwnTicks = 0;
      for (int tick = 1; tick <= 4; ++tick) {
        pc::WaitForInterrupt();
        EXPECT_EQ(pc::ElapsedClocks(), programmedAt + tick * c.period) << "tick " << tick;
        EXPECT_EQ(gOwnTicks, tick);
      }
    });
  }
}

// One host sleep through several ticks must still hand them to the handler
// one by one, in order, and end exactly on the last of them; a key typed
// meanwhile waits in the buffer instead of cutting the halt short.
TEST(Timer, HaltingThroughSeveralTicksDeliversEachInTurn) {
  RunWith(
      [] {
        pc::SetInterruptVector(pc::kTimerVector, AcknowledgingHandler);
        ProgramTimerRate(3276);
        gOwnTicks = 0;
        pc::WaitForInterrupts(5);
        EXPECT_EQ(gOwnTicks, 5);
        EXPECT_EQ(pc::ElapsedClocks(), 5 * 3276);
        EXPECT_EQ(pc::TimerInterruptsDelivered(), 5u);
        EXPECT_EQ(pc::EndOfInterruptsReceived(), 5u);
        EXPECT_TRUE(pc::ConsoleInputReady()) << "the key typed meanwhile waits";
        pc::WaitForInterrupts(0);
        EXPECT_EQ(gOwnTicks, 5);
        pc::SetInterruptVector(pc::kTimerVector, ForgetfulHandler);
        pc::WaitForInterrupts(3);  // the first is never acknowledged: back to the caller
        EXPECT_EQ(gOwnTicks, 6);
      },
      {}, {{2 * 3276 + 10, pc::KeyChar('k')}});
}

TEST(Timer, HaltWakesForAScriptedKeyBeforeTheTick) {
  RunWith(
      [] {
        pc::WaitForInterrupt();
        EXPECT_EQ(pc::ElapsedClocks(), 1000);
        EXPECT_EQ(pc::TimerInterruptsDelivered(), 0u);
        EXPECT_TRUE(pc::ConsoleInputReady());
      },
      {}, {{1000, pc::KeyChar('k')}});
}

TEST(Timer, VectorEightStartsWithTheSystemHandlerAndCanBeReplaced) {
  for (int run = 0; run < 2; ++run) {  // the second run finds the power-on vector again
    SCOPED_TRACE(run);
    RunWith([] {
      ASSERT_NE(pc::SystemTimerHandler(), nullptr);
      EXPECT_EQ(pc::GetInterruptVector(pc::kTimerVector), pc::SystemTimerHandler());
      const std::uint32_t biosTicks = pc::BiosTickCount();
      gOwnTicks = 0;
      pc::SetInterruptVector(pc::kTimerVector, AcknowledgingHandler);
      EXPECT_EQ(pc::GetInterruptVector(pc::kTimerVector), AcknowledgingHandler);
      for (int i = 0; i < 3; ++i) pc::WaitForInterrupt();
      EXPECT_EQ(gOwnTicks, 3);
      EXPECT_EQ(pc::BiosTickCount(), biosTicks) << "the system's handler no longer runs";
    });
  }
}

TEST(Timer, SystemHandlerAcknowledgesAndAdvancesTheTimeOfDay) {
  struct Case {
    pc::TimeOfDay start;
    int ticks;
    pc::TimeOfDay expected;  // each tick 65536 / 1193182 s, about 54.9 ms
  };
  const std::vector<Case> cases = {
      {{12, 0, 0, 0}, 0, {12, 0, 0, 0}},    {{12, 0, 0, 0}, 1, {12, 0, 0, 5}},
      {{12, 0, 0, 0}, 182, {12, 0, 9, 99}}, {{8, 59, 59, 50}, 10, {9, 0, 0, 4}},
      {{23, 59, 59, 99}, 1, {0, 0, 0, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int{c.start.hours} << ":" << int{c.start.minutes} << " +" << c.ticks);
    pc::HeadlessConfig config;
    config.startTime = c.start;
    RunWith(
        [&] {
          const std::uint32_t biosTicks = pc::BiosTickCount();
          for (int i = 0; i < c.ticks; ++i) {
            pc::WaitForInterrupt();
            ASSERT_FALSE(pc::InterruptInService()) << "tick " << i;
          }
          EXPECT_EQ(pc::TimerInterruptsDelivered(), static_cast<std::uint64_t>(c.ticks));
          EXPECT_EQ(pc::EndOfInterruptsReceived(), static_cast<std::uint64_t>(c.ticks));
          EXPECT_EQ(pc::BiosTickCount(), (biosTicks + c.ticks) % kBiosTicksPerDay);
          const pc::TimeOfDay t = pc::GetTimeOfDay();
          EXPECT_EQ(t.hours, c.expected.hours);
          EXPECT_EQ(t.minutes, c.expected.minutes);
          EXPECT_EQ(t.seconds, c.expected.seconds);
          EXPECT_EQ(t.hundredths, c.expected.hundredths);
        },
        config);
  }
}

TEST(Timer, NoAcknowledgementNoFurtherInterrupts) {
  RunWith([] {
    gOwnTicks = 0;
    pc::SetInterruptVector(pc::kTimerVector, ForgetfulHandler);
    pc::WaitForInterrupt();
    EXPECT_EQ(gOwnTicks, 1);
    EXPECT_TRUE(pc::InterruptInService());
    for (int i = 0; i < 5; ++i) pc::WaitForInterrupt();  // time passes, ticks fall due, none is delivered
    EXPECT_EQ(gOwnTicks, 1);
    EXPECT_EQ(pc::ElapsedClocks(), 6 * 65536);
    pc::OutPort(pc::kPicCommandPort, pc::kEndOfInterrupt);
    pc::InPort(0x60);  // the next call into the platform delivers the request that waited
    EXPECT_EQ(gOwnTicks, 2);
    EXPECT_EQ(pc::TimerInterruptsDelivered(), 2u);
  });
}

// ------------------------------------------------------------------ hold

// A front end's hold in the middle of a halt: the machine's clock stands
// still, no tick and no key arrives meanwhile, and the halt ends as it would
// have without the hold, later by its length on the world's clock only.
struct HoldCase {
  const char* name;
  std::function<void()> halt;
  std::int64_t holdAt;
  std::int64_t keyAt = -1;  // without the hold; with it, half-way through the hold
};

struct HaltEnd {
  std::int64_t world, machine;
  std::uint64_t ticks;
  int ownTicks;
  std::size_t keysWaiting;
  bool operator==(const HaltEnd&) const = default;
};

TEST(Hold, AHaltEndsAsWithoutTheHoldOnlyLater) {
  constexpr std::int64_t kHold = 3 * pc::kPitInputHz;
  const std::vector<HoldCase> cases = {
      {"SeveralTicksInOneSleep", [] { pc::WaitForInterrupts(74); }, 40 * 3276 + 1000},
      {"OneTick", [] { pc::WaitForInterrupt(); }, 1500},
      // Typed while held, the key arrives at the release, where the machine's
      // clock still reads the hold's start.
      {"ReadWaitingForAKey", [] { EXPECT_EQ(pc::ConsoleReadNoEcho(), 'k'); }, 20 * 3276 + 7, 20 * 3276 + 7},
  };
  for (const HoldCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto run = [&](bool held) {
      pc::HeadlessMachine machine;
      if (held) machine.HoldAt(c.holdAt, kHold);
      if (c.keyAt >= 0) machine.TypeKeyAt(held ? c.keyAt + kHold / 2 : c.keyAt, pc::KeyChar('k'));
      HaltEnd end{};
      machine.Run([&] {
        pc::SetInterruptVector(pc::kTimerVector, AcknowledgingHandler);
        ProgramTimerRate(3276);
        gOwnTicks = 0;
        c.halt();
        EXPECT_FALSE(machine.Held());
        end = {machine.Now(), pc::ElapsedClocks(), pc::TimerInterruptsDelivered(), gOwnTicks,
               pc::TypeAheadCount()};
      });
      return end;
    };
    HaltEnd expected = run(false);
    ASSERT_GE(expected.world, c.holdAt) << "the hold falls inside the halt";
    expected.world += kHold;
    EXPECT_TRUE(run(true) == expected);
  }
}

// ---------------------------------------------------------------- keyboard

// A key due after a tick so far off that the clock's sums would overflow
// (a hostile record's 3e15, or 2^63) is simply never due: the run waits
// for it, sleeping, up to its time limit, which it honours. The run is a
// child's, which must be done within 20 s: a clock that overflowed would spin.
// (POSIX only: the child is forked.)
#ifndef _WIN32
TEST(Timer, KeyAfterAFarTickIsNeverDueAndTheLimitHolds) {
  for (const std::uint64_t tick :
       {std::uint64_t{3'000'000'000'000'000}, std::uint64_t{1} << 63, ~std::uint64_t{0}}) {
    SCOPED_TRACE(tick);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      alarm(20);
      pc::HeadlessConfig config;
      config.limitClocks = 10 * pc::kPitInputHz;
      pc::HeadlessMachine machine(config);
      pc::InputRecord record;
      record.keys.push_back({tick, pc::KeyChar('k')});
      int sleeps = 0;
      const pc::RunResult result = machine.Run(
          [&] {
            for (;;) {
              pc::WaitForInput();
              ++sleeps;
              if (pc::ConsoleInputReady()) pc::ConsoleReadNoEcho();
            }
          },
          pc::ReplayOf(record, "ZIRKOVAN.REK"));
      _exit(result.timedOut && machine.Now() == config.limitClocks && sleeps < 1000 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  }
}
#endif

TEST(Keyboard, ExtendedKeysReadAsZeroThenScanCodeAndCountAsWaitingBetween) {
  struct Case {
    pc::Key key;
    std::vector<std::uint8_t> reads;
  };
  const std::vector<Case> cases = {
      {pc::KeyUp(), {0, 72}}, {pc::KeyDown(), {0, 80}}, {pc::KeyLeft(), {0, 75}},  {pc::KeyRight(), {0, 77}},
      {pc::KeyEnter(), {13}}, {pc::KeyEsc(), {27}},     {pc::KeyChar('P'), {'P'}}, {pc::KeyChar(' '), {' '}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "reads " << int{c.reads.back()});
    const pc::RunResult result = RunWith(
        [&] {
          for (std::uint8_t expected : c.reads) {
            EXPECT_TRUE(pc::ConsoleInputReady());
            EXPECT_EQ(pc::TypeAheadCount(), 1u);
            EXPECT_EQ(pc::ConsoleReadNoEcho(), expected);
          }
          EXPECT_FALSE(pc::ConsoleInputReady());
          EXPECT_EQ(pc::TypeAheadCount(), 0u);
        },
        {}, {{0, c.key}});
    EXPECT_EQ(result.exitCode, 0);
  }
}

TEST(Keyboard, StatusSeesBothHalvesOfAnExtendedKey) {
  RunWith([] {
    pc::PushKey(pc::KeyLeft());
    EXPECT_TRUE(pc::ConsoleInputReady());
    EXPECT_EQ(pc::ConsoleReadNoEcho(), 0);
    EXPECT_TRUE(pc::ConsoleInputReady());
    EXPECT_TRUE(pc::ConsoleInputReady()) << "asking takes nothing";
    EXPECT_EQ(pc::ConsoleReadNoEcho(), 75);
    EXPECT_FALSE(pc::ConsoleInputReady());
  });
}

TEST(Keyboard, BufferHoldsFifteenKeysAndDropsTheRest) {
  std::vector<pc::ScriptedKey> keys;
  for (int i = 0; i < 20; ++i) keys.push_back({0, pc::KeyChar(static_cast<char>('a' + i))});
  RunWith(
      [] {
        EXPECT_TRUE(pc::ConsoleInputReady());
        EXPECT_EQ(pc::TypeAheadCount(), pc::kTypeAheadCapacity);
        std::string read;
        while (pc::ConsoleInputReady()) read += static_cast<char>(pc::ConsoleReadNoEcho());
        EXPECT_EQ(read, "abcdefghijklmno");
      },
      {}, keys);
}

TEST(Keyboard, FlushEmptiesTheBufferEvenHalfWayThroughAnExtendedKey) {
  RunWith(
      [] {
        EXPECT_TRUE(pc::ConsoleInputReady());
        EXPECT_EQ(pc::TypeAheadCount(), 4u);
        EXPECT_EQ(pc::ConsoleReadNoEcho(), 0);  // the Up arrow's first half
        pc::ConsoleFlushInput();
        EXPECT_FALSE(pc::ConsoleInputReady());
        EXPECT_EQ(pc::TypeAheadCount(), 0u);
        pc::ConsoleFlushInput();  // on an empty buffer it returns at once
        EXPECT_EQ(pc::ElapsedClocks(), 0);
      },
      {}, {{0, pc::KeyUp()}, {0, pc::KeyChar('x')}, {0, pc::KeyDown()}, {0, pc::KeyEnter()}});
}

// ---------------------------------------------------------- exit and break

std::string gExitOrder;
pc::ExitProcedure gBeforeSecond = nullptr;
void FirstExit() {
  gExitOrder += '1';
}
void SecondExit() {
  gExitOrder += '2';
  pc::SetExitProc(gBeforeSecond);
}
void InstallTwoExitProcedures() {
  gExitOrder.clear();
  pc::SetExitProc(FirstExit);
  gBeforeSecond = pc::GetExitProc();
  pc::SetExitProc(SecondExit);
}

TEST(Break, EndsTheProgramWith255AfterTheExitChainNewestFirst) {
  struct Case {
    const char* name;
    pc::Key key;
    void (*notice)();
  };
  const std::vector<Case> cases = {
      {"Ctrl+C, status", pc::KeyCtrlC(), [] { pc::ConsoleInputReady(); }},
      {"Ctrl+C, output", pc::KeyCtrlC(), [] { pc::ConsoleWriteChar('x'); }},
      {"Ctrl+Break, status", pc::KeyCtrlBreak(), [] { pc::ConsoleInputReady(); }},
      {"Ctrl+Break, output", pc::KeyCtrlBreak(), [] { pc::ConsoleWriteChar('x'); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bool ranOn = false;
    const pc::RunResult result = RunWith(
        [&] {
          InstallTwoExitProcedures();
          pc::WaitForInterrupt();  // the key arrives meanwhile
          c.notice();
          ranOn = true;
        },
        {}, {{100, c.key}});
    EXPECT_EQ(result.exitCode, 255);
    EXPECT_FALSE(result.timedOut);
    EXPECT_FALSE(ranOn);
    EXPECT_EQ(gExitOrder, "21");
  }
}

TEST(Break, AReadTakesCtrlCAsCharacterThree) {
  const pc::RunResult result =
      RunWith([] { EXPECT_EQ(pc::ConsoleReadNoEcho(), 3); }, {}, {{100, pc::KeyCtrlC()}});
  EXPECT_EQ(result.exitCode, 0);
}

// A read does not check for the break key, so a Ctrl+Break that arrives while
// it waits must reach it as Ctrl+C rather than leave it spinning.
TEST(Break, ACtrlBreakDuringAWaitingReadArrivesAsCharacterThree) {
  pc::HeadlessConfig config;
  config.limitClocks = 10 * pc::kPitInputHz;
  const pc::RunResult result = RunWith(
      [] {
        EXPECT_EQ(pc::ConsoleReadNoEcho(), 3);
        EXPECT_EQ(pc::ConsoleReadNoEcho(), 'x') << "the break was handed over once";
      },
      config, {{100, pc::KeyCtrlBreak()}, {200, pc::KeyChar('x')}});
  EXPECT_FALSE(result.timedOut);
  EXPECT_EQ(result.exitCode, 0);
}

TEST(Break, ANormalEndAndTerminateRunTheChainToo) {
  struct Case {
    const char* name;
    std::function<void()> end;
    int code;
  };
  const std::vector<Case> cases = {
      {"return", [] {}, 0},
      {"Terminate(0)", [] { pc::Terminate(0); }, 0},
      {"Terminate(7)", [] { pc::Terminate(7); }, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const pc::RunResult result = RunWith([&] {
      InstallTwoExitProcedures();
      c.end();
    });
    EXPECT_EQ(result.exitCode, c.code);
    EXPECT_EQ(gExitOrder, "21");
  }
}

// ------------------------------------------------------- end of standard input

TEST(Keyboard, ScriptedKeysComeInTimeOrderWhateverTheOrderTheyWereAddedIn) {
  // Later, earlier, and equal times: equal ones keep the order they were added in.
  const std::vector<pc::ScriptedKey> keys = {
      {3000, pc::KeyChar('c')}, {1000, pc::KeyChar('a')}, {2000, pc::KeyChar('b')},
      {2000, pc::KeyChar('B')}, {5000, pc::KeyChar('e')}, {4000, pc::KeyChar('d')},
  };
  pc::HeadlessMachine machine;
  for (const pc::ScriptedKey& key : keys) machine.TypeKeyAt(key.atClocks, key.key);
  std::string read;
  std::vector<std::int64_t> times;
  machine.AtTime(2500, [&] { machine.TypeKeyNow(pc::KeyChar('x')); });  // added while running
  machine.Run([&] {
    for (int i = 0; i < 7; ++i) {
      read += static_cast<char>(pc::ConsoleReadNoEcho());
      times.push_back(pc::ElapsedClocks());
    }
  });
  EXPECT_EQ(read, "abBxcde");
  EXPECT_EQ(times, (std::vector<std::int64_t>{1000, 2000, 2000, 2500, 3000, 4000, 5000}));
}

TEST(StandardInput, EndedInputNeverHangsARead) {
  for (bool inputEnds : {true, false}) {
    SCOPED_TRACE(inputEnds);
    pc::HeadlessConfig config;
    config.inputEndsAfterScript = inputEnds;
    config.limitClocks = 60 * pc::kPitInputHz;
    bool readPastEnd = false;
    const pc::RunResult result = RunWith(
        [&] {
          EXPECT_FALSE(pc::ConsoleInputEnded()) << "a key is still to come";
          EXPECT_EQ(pc::ConsoleReadNoEcho(), 'q');
          pc::ConsoleReadNoEcho();  // nothing more will ever come
          pc::WaitForInput();
          EXPECT_TRUE(pc::ConsoleInputEnded());
          EXPECT_FALSE(pc::ConsoleInputReady());
          readPastEnd = true;
        },
        config, {{5000, pc::KeyChar('q')}});
    EXPECT_EQ(result.timedOut, !inputEnds);
    EXPECT_EQ(readPastEnd, inputEnds);
    if (inputEnds) {
      EXPECT_EQ(result.exitCode, 0);
    }
  }
}

// --------------------------------------------------------------------- heap

TEST(Heap, ReleaseFreesEverythingAllocatedSinceTheMark) {
  for (int run = 0; run < 2; ++run) {  // the first run's leftovers are gone in the second
    SCOPED_TRACE(run);
    RunWith([run] {
      EXPECT_EQ(pc::HeapLiveBlocks(), 0u);
      void* kept = pc::HeapAllocate(16);
      ASSERT_NE(kept, nullptr);
      const pc::HeapMarker mark = pc::HeapMark();
      std::vector<void*> later;
      for (int i = 0; i < 5; ++i) later.push_back(pc::HeapAllocate(24));
      for (void* block : later) {
        ASSERT_NE(block, nullptr);
        static_cast<unsigned char*>(block)[23] = 0xAB;  // usable to its end
      }
      pc::HeapFree(later[2]);
      EXPECT_EQ(pc::HeapLiveBlocks(), 5u);
      pc::HeapRelease(mark);
      EXPECT_EQ(pc::HeapLiveBlocks(), 1u);
      void* again = pc::HeapAllocate(8);
      EXPECT_EQ(pc::HeapLiveBlocks(), 2u);
      if (run == 1) {
        pc::HeapFree(again);
        pc::HeapFree(kept);
        EXPECT_EQ(pc::HeapLiveBlocks(), 0u);
      }
    });
  }
}

// ------------------------------------------------------------------ random

std::vector<std::uint32_t> Draws(std::uint64_t seed, std::uint32_t n, int count) {
  std::vector<std::uint32_t> values;
  RunWith([&] {
    pc::SeedRandom(seed);
    for (int i = 0; i < count; ++i) values.push_back(pc::Random(n));
  });
  return values;
}

TEST(Random, SameSeedSameNumbersDifferentSeedOthers) {
  EXPECT_EQ(Draws(1234, 1000, 200), Draws(1234, 1000, 200));
  EXPECT_NE(Draws(1234, 1000, 200), Draws(1235, 1000, 200));
}

TEST(Random, EveryDrawIsBelowN) {
  for (std::uint32_t n : {1u, 2u, 3u, 7u, 10u, 14u, 20u, 39u, 1000u, 0x80000001u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(n);
    std::uint32_t largest = 0;
    for (std::uint32_t v : Draws(n, n, 2000)) {
      ASSERT_LT(v, n);
      largest = std::max(largest, v);
    }
    if (n <= 39) {
      EXPECT_EQ(largest, n - 1) << "2000 draws reach the top value";
    }
  }
  EXPECT_EQ(Draws(9, 0, 5), std::vector<std::uint32_t>(5, 0));
}

TEST(Random, CountsAreUniformByChiSquare) {
  // Fixed seeds, so the outcome never changes from run to run; the bounds
  // are the 0.1 % points of the chi-square distribution.
  struct Case {
    std::uint32_t n;
    double bound;
  };
  for (Case c : {Case{10, 27.88}, Case{14, 34.53}, Case{20, 43.82}}) {
    SCOPED_TRACE(c.n);
    constexpr int kDraws = 100000;
    std::vector<int> counts(c.n, 0);
    for (std::uint32_t v : Draws(20240 + c.n, c.n, kDraws)) ++counts[v];
    const double expected = static_cast<double>(kDraws) / c.n;
    double chiSquare = 0;
    for (int count : counts) chiSquare += (count - expected) * (count - expected) / expected;
    EXPECT_LT(chiSquare, c.bound);
  }
}

}  // namespace
