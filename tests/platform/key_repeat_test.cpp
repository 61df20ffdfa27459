// The keyboard's repeat setting: what a held key becomes under each, on the
// headless machine's clock. A held key is scripted as the host reports it: a
// press, the host's own repeats, and the key going up.
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "frontends/headless/headless.hpp"
#include "platform/input_record.hpp"
#include "platform/machine.hpp"
#include "platform/platform.hpp"
#include "platform/run_input.hpp"
#include "support/case_names.hpp"

namespace {

using zk_test::PrintTo;

constexpr std::uint16_t kFastDivisor = 3276;  // the game's timer rate

pc::Key As(pc::Key key, pc::KeyAction action) {
  key.action = action;
  return key;
}

std::int64_t Ms(std::int64_t ms) {
  return pc::MillisecondsToClocks(ms);
}

// Up held from 0 to `upAt` ms, with the host repeating it every 33 ms after
// 400 ms (as an X server set to 400 ms and 30 a second does).
std::vector<pc::ScriptedKey> HeldUp(std::int64_t upAt) {
  std::vector<pc::ScriptedKey> keys = {{0, As(pc::KeyUp(), pc::KeyAction::Press)}};
  for (std::int64_t t = 400; t < upAt; t += 33)
    keys.push_back({Ms(t), As(pc::KeyUp(), pc::KeyAction::Repeat)});
  keys.push_back({Ms(upAt), As(pc::KeyUp(), pc::KeyAction::Release)});
  return keys;
}

int gTicks = 0;
void CountingHandler() {
  ++gTicks;
  pc::OutPort(pc::kPicCommandPort, pc::kEndOfInterrupt);
}

struct Read {
  int tick;  // the count of ticks when the key was read
  std::uint8_t scan;
};

// Runs the timer at the game's rate for `ms` and reads every key as it comes.
std::vector<Read> ReadKeysFor(pc::KeyRepeatMode mode, const std::vector<pc::ScriptedKey>& keys,
                              std::int64_t ms, std::int64_t holdAt = -1, std::int64_t holdFor = 0,
                              pc::RunInput input = {}) {
  pc::SetKeyRepeat(mode);
  pc::HeadlessMachine machine;
  for (const pc::ScriptedKey& key : keys) machine.TypeKeyAt(key.atClocks, key.key);
  if (holdAt >= 0) machine.HoldAt(Ms(holdAt), Ms(holdFor));
  std::vector<Read> reads;
  const int ticks = static_cast<int>(Ms(ms) / kFastDivisor);
  machine.Run(
      [&] {
        gTicks = 0;
        pc::SetInterruptVector(pc::kTimerVector, CountingHandler);
        pc::OutPort(pc::kPitControlPort, 0x34);
        pc::OutPort(pc::kPitCounter0Port, kFastDivisor & 0xFF);
        pc::OutPort(pc::kPitCounter0Port, kFastDivisor >> 8);
        while (gTicks < ticks) {
          if (!pc::ConsoleInputReady()) {
            pc::WaitForInterrupt();
            continue;
          }
          if (pc::ConsoleReadNoEcho() == 0) reads.push_back({gTicks, pc::ConsoleReadNoEcho()});
        }
      },
      std::move(input));
  pc::SetKeyRepeat(pc::KeyRepeatMode::Off);
  return reads;
}

int TickAt(std::int64_t ms) {
  return static_cast<int>((Ms(ms) + kFastDivisor - 1) / kFastDivisor);
}

struct RepeatCase {
  const char* name;
  pc::KeyRepeatMode mode;
  std::int64_t upAt;  // ms
  std::size_t keys;   // Up keys the program reads
};

class HeldUpKey : public ::testing::TestWithParam<RepeatCase> {};

// 1.2 s held: off gives the press alone; the PC's keyboard the press and its
// repeats at 500 ms and then every 1/10.9 s (500, 592, ... 1142: 8); the
// host its own repeats from 400 ms every 33 ms (400 ... 1192: 25).
TEST_P(HeldUpKey, GivesAsManyKeysAsItsSettingSays) {
  const RepeatCase& c = GetParam();
  const std::vector<Read> reads = ReadKeysFor(c.mode, HeldUp(c.upAt), 2000);
  EXPECT_EQ(reads.size(), c.keys);
  for (const Read& r : reads) EXPECT_EQ(r.scan, 72);
  if (c.mode == pc::KeyRepeatMode::Pc && reads.size() > 2) {
    // Each repeat is read right after the first tick due at or after its time.
    for (std::size_t n = 1; n < reads.size(); ++n) {
      const std::int64_t due = pc::TypematicRepeatClocks(static_cast<std::int64_t>(n - 1));
      EXPECT_EQ(reads[n].tick, static_cast<int>((due + kFastDivisor - 1) / kFastDivisor)) << "repeat " << n;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, HeldUpKey,
                         ::testing::Values(RepeatCase{"OffOneKey", pc::KeyRepeatMode::Off, 1200, 1},
                                           RepeatCase{"PcRepeatsByItself", pc::KeyRepeatMode::Pc, 1200, 9},
                                           RepeatCase{"HostRepeatsAsTheHostDoes", pc::KeyRepeatMode::Host,
                                                      1200, 26},
                                           RepeatCase{"PcTapNoRepeat", pc::KeyRepeatMode::Pc, 450, 1}),
                         zk_test::RowNames{});

TEST(KeyRepeat, APressOfAnotherKeyTakesTheRepeatOverAndOnlyItsReleaseEndsIt) {
  const std::vector<pc::ScriptedKey> keys = {
      {0, As(pc::KeyUp(), pc::KeyAction::Press)},
      {Ms(300), As(pc::KeyRight(), pc::KeyAction::Press)},
      {Ms(900), As(pc::KeyUp(), pc::KeyAction::Release)},  // not the one repeating
      {Ms(1000), As(pc::KeyRight(), pc::KeyAction::Release)},
  };
  std::string spelled;
  for (const Read& r : ReadKeysFor(pc::KeyRepeatMode::Pc, keys, 2000)) spelled += r.scan == 72 ? 'U' : 'R';
  // Right repeats from 800 ms: 800, 892, 983.
  EXPECT_EQ(spelled, "URRRR");
}

TEST(KeyRepeat, EveryKeyUpStopsItAndCtrlBreakAndTypedKeysNeverRepeat) {
  const std::vector<pc::ScriptedKey> keys = {
      {0, As(pc::KeyUp(), pc::KeyAction::Press)},
      {Ms(550), pc::kAllKeysUp},  // the window lost the focus
      {Ms(700), pc::KeyDown()},   // a keystroke as such (a terminal)
  };
  std::string spelled;
  for (const Read& r : ReadKeysFor(pc::KeyRepeatMode::Pc, keys, 2000)) spelled += r.scan == 72 ? 'U' : 'D';
  EXPECT_EQ(spelled, "UUD");
}

// The keyboard's time is the machine's: a hold puts the repeat off as long.
TEST(KeyRepeat, AHoldPutsTheRepeatOff) {
  const std::vector<pc::ScriptedKey> keys = {{0, As(pc::KeyUp(), pc::KeyAction::Press)}};
  const std::vector<Read> reads = ReadKeysFor(pc::KeyRepeatMode::Pc, keys, 550, 200, 1000);
  ASSERT_EQ(reads.size(), 2u) << "0.55 s of the machine's time, 1 s more held: one repeat";
  EXPECT_EQ(reads[1].tick, TickAt(500));
}

// A program waiting for a key (not for ticks) wakes for the repeat right after
// its tick, here at the standard rate's 55 ms ticks.
TEST(KeyRepeat, AWaitForAKeyWakesForTheRepeat) {
  pc::SetKeyRepeat(pc::KeyRepeatMode::Pc);
  pc::HeadlessMachine machine;
  machine.TypeKeyAt(0, As(pc::KeyChar('a'), pc::KeyAction::Press));
  std::vector<std::int64_t> at;
  machine.Run([&] {
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(pc::ConsoleReadNoEcho(), 'a');
      at.push_back(pc::ElapsedClocks());
    }
  });
  pc::SetKeyRepeat(pc::KeyRepeatMode::Off);
  ASSERT_EQ(at.size(), 3u);
  const std::int64_t tick = 65536;
  auto firstTickFrom = [&](std::int64_t due) { return (due + tick - 1) / tick * tick; };
  EXPECT_EQ(at[1], firstTickFrom(pc::TypematicRepeatClocks(0)));
  EXPECT_EQ(at[2], firstTickFrom(pc::TypematicRepeatClocks(1)));
}

struct Lines final : pc::RecordWriter {
  void WriteLine(std::string_view line) override { text += line; }
  std::string text;
};

// Recorded, the PC's repeats are keys of the record, at the ticks they came
// after; the replay types them there, and repeats nothing of its own (the
// replay's own keyboard, held down, changes nothing).
TEST(KeyRepeat, ThePcsRepeatsAreRecordedAsKeysAndReplayedAtTheirTicks) {
  Lines lines;
  const std::vector<Read> live =
      ReadKeysFor(pc::KeyRepeatMode::Pc, HeldUp(1200), 2000, -1, 0, pc::RecordingTo(lines, "ZIRKOVAN.REK"));
  ASSERT_EQ(live.size(), 9u);
  std::istringstream in(lines.text);
  pc::InputRecord record;
  std::string error;
  ASSERT_TRUE(pc::ParseInputRecord(in, record, error)) << error << "\n" << lines.text;
  ASSERT_EQ(record.keys.size(), 9u) << lines.text;
  const std::vector<Read> replayed =
      ReadKeysFor(pc::KeyRepeatMode::Pc, HeldUp(1900), 2000, -1, 0, pc::ReplayOf(record, "ZIRKOVAN.REK"));
  ASSERT_EQ(replayed.size(), live.size());
  for (std::size_t i = 0; i < live.size(); ++i) EXPECT_EQ(replayed[i].tick, live[i].tick) << "key " << i;
}

// What a recorder keeps: keystrokes, not keys going up nor dropped repeats.
TEST(KeyRepeat, PushKeySaysWhetherTheKeyboardTypedIt) {
  struct Case {
    pc::KeyRepeatMode mode;
    pc::KeyAction action;
    bool typed;
  };
  const Case cases[] = {
      {pc::KeyRepeatMode::Off, pc::KeyAction::Press, true},
      {pc::KeyRepeatMode::Off, pc::KeyAction::Repeat, false},
      {pc::KeyRepeatMode::Off, pc::KeyAction::Release, false},
      {pc::KeyRepeatMode::Off, pc::KeyAction::Typed, true},
      {pc::KeyRepeatMode::Pc, pc::KeyAction::Repeat, false},
      {pc::KeyRepeatMode::Pc, pc::KeyAction::Press, true},
      {pc::KeyRepeatMode::Host, pc::KeyAction::Repeat, true},
      {pc::KeyRepeatMode::Host, pc::KeyAction::Release, false},
  };
  for (const Case& c : cases) {
    pc::SetKeyRepeat(c.mode);
    pc::HeadlessMachine machine;
    pc::ResetMachine(machine);
    EXPECT_EQ(pc::PushKey(As(pc::KeyUp(), c.action)), c.typed)
        << static_cast<int>(c.mode) << " " << static_cast<int>(c.action);
    EXPECT_EQ(pc::TypeAheadCount(), c.typed ? 1u : 0u);
  }
  pc::SetKeyRepeat(pc::KeyRepeatMode::Off);
}

}  // namespace
