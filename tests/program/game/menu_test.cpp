// The whole program on the headless machine: the main menu, the screens
// behind it, the story and the way out.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "frontends/headless/headless.hpp"
#include "game_harness.hpp"
#include "gtest/gtest.h"
#include "platform/machine.hpp"
#include "program/game/play.hpp"
#include "program/game/program.hpp"
#include "program/graphics/palette.hpp"
#include "program/graphics/startup.hpp"
#include "support/case_names.hpp"

namespace {

using zk_test::PrintTo;

constexpr std::int64_t Ms(std::int64_t ms) {
  return pc::MillisecondsToClocks(ms);
}
constexpr std::int64_t Ticks(std::int64_t n) {
  return n * pc::kClocksPerFastTick;
}

// A key at 0.1 s hurries the splash; by 3 s the title screen has faded in.
constexpr std::int64_t kSplashKeyAt = Ms(100);
constexpr std::int64_t kMenuUp = Ms(3000);
constexpr std::int64_t kGap = Ms(300);

std::uint8_t Pixel(int x, int y) {
  return pc::VideoMemory()[y * pc::kScreenWidth + x];
}

// The interleave fill as the screen shows it: the colour on the set bits.
std::uint8_t Interleave(int x, int y, std::uint8_t colour) {
  constexpr std::uint8_t kRows[2] = {0xCC, 0x33};
  return (kRows[y % 2] >> (7 - x % 8)) & 1 ? colour : 0;
}

// Whether the band of one entry, left of its text, shows the interleave in
// that colour. The rows it shares with its neighbours are left out.
bool BandShows(int entry, std::uint8_t colour) {
  for (int y = 231 + 30 * entry; y <= 259 + 30 * entry; ++y) {
    for (int x = 200; x < 250; ++x) {
      if (Pixel(x, y) != Interleave(x, y, colour)) return false;
    }
  }
  return true;
}

// The entry the screen highlights: its band light green, the others in the
// background pattern; -1 when the menu area shows anything else.
int HighlightedEntry() {
  int found = -1;
  for (int entry = 0; entry < 4; ++entry) {
    if (BandShows(entry, 10)) {
      if (found >= 0) return -1;
      found = entry;
    } else if (!BandShows(entry, 2)) {
      return -1;
    }
  }
  return found;
}

bool StoryShowing() {
  // The black panel, with the title screen's pattern in the margin around it.
  for (int x = 20; x < 30; ++x) {
    for (int y = 20; y < 40; ++y) {
      if (Pixel(x, y) != 0) return false;
    }
  }
  for (int x = 0; x < 20; ++x) {
    if (Pixel(x, 10) != Interleave(x, 10, 2)) return false;
  }
  return true;
}

// Runs the program in a scratch directory, so that the record file of the
// games played here lands nowhere else.
class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override { machine_.TypeKeyAt(kSplashKeyAt, pc::KeyChar(' ')); }

  // Keys typed at the same instant, a gap after the previous ones.
  void Press(std::vector<pc::Key> keys) {
    at_ += kGap;
    for (const pc::Key& key : keys) machine_.TypeKeyAt(at_, key);
  }
  void Press(pc::Key key) { Press(std::vector<pc::Key>{key}); }
  void CheckAt(std::int64_t at, std::function<void()> check) { machine_.AtTime(at, std::move(check)); }
  void CheckNow(std::function<void()> check) { CheckAt(at_ + kGap / 2, std::move(check)); }

  // The menu at rest: faded in, nothing chosen, the highlight on `entry`.
  void ExpectMenuAt(int entry) {
    CheckNow([entry] {
      EXPECT_EQ(Brightness, 100);
      EXPECT_EQ(MenuChoice, 5);
      EXPECT_EQ(MenuSelection, entry);
      EXPECT_EQ(HighlightedEntry(), entry);
    });
  }

  // Leaves through "konec" from the entry highlighted now and expects a clean end.
  void QuitFrom(int entry) {
    for (int i = entry; i < 3; ++i) Press(pc::KeyDown());
    Press(pc::KeyEnter());
    pc::RunResult result = machine_.Run(ZirkovanMain);
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, 0);
  }

  pc::HeadlessMachine machine_{pc::HeadlessConfig{.limitClocks = Ms(120'000)}};
  std::int64_t at_ = kMenuUp;
  gametest::ScratchDir dir_;
};

TEST_F(ProgramTest, MenuStartsOnStartAfterTheSplash) {
  ExpectMenuAt(0);
  QuitFrom(0);
}

struct KeyCase {
  const char* name;
  std::vector<std::vector<pc::Key>> presses;  // each group typed at one instant
  int selection;
  std::uint8_t lastKey;
};

class MenuKeys : public ProgramTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(MenuKeys, MoveTheHighlight) {
  for (const auto& group : GetParam().presses) Press(group);
  const KeyCase param = GetParam();
  CheckNow([param] { EXPECT_EQ(LastKey, param.lastKey); });
  ExpectMenuAt(param.selection);
  QuitFrom(param.selection);
}

using pc::ExtendedKey;
using pc::KeyChar;
using pc::KeyDown;
using pc::KeyUp;

INSTANTIATE_TEST_SUITE_P(
    Table, MenuKeys,
    ::testing::Values(
        KeyCase{.name = "UpOnStartWrapsToKonec", .presses = {{KeyUp()}}, .selection = 3, .lastKey = 0},
        KeyCase{.name = "DownOnKonecWrapsToStart",
                .presses = {{KeyUp()}, {KeyDown()}},
                .selection = 0,
                .lastKey = 0},
        KeyCase{.name = "DownDownUp",
                .presses = {{KeyDown()}, {KeyDown()}, {KeyUp()}},
                .selection = 1,
                .lastKey = 0},
        KeyCase{.name = "EscChangesNothing",
                .presses = {{KeyDown()}, {pc::KeyEsc()}},
                .selection = 1,
                .lastKey = 27},
        KeyCase{.name = "SpaceChangesNothing",
                .presses = {{KeyDown()}, {KeyChar(' ')}},
                .selection = 1,
                .lastKey = ' '},
        // H and P are the codes of Up and Down, but without the 0 before them.
        KeyCase{.name = "LettersChangeNothing",
                .presses = {{KeyDown()}, {KeyChar('H')}, {KeyChar('P')}},
                .selection = 1,
                .lastKey = 'P'},
        KeyCase{.name = "LeftRightAndF1ChangeNothing",
                .presses = {{KeyDown()}, {pc::KeyLeft()}, {pc::KeyRight()}, {ExtendedKey(59)}},
                .selection = 1,
                .lastKey = 0},
        // An extended key whose second code is that of Enter chooses nothing.
        KeyCase{.name = "ExtendedThirteenChoosesNothing",
                .presses = {{KeyDown()}, {ExtendedKey(13)}},
                .selection = 1,
                .lastKey = 0},
        KeyCase{.name = "KeysTypedTogetherCountOnce",
                .presses = {{KeyDown(), KeyDown(), KeyDown()}},
                .selection = 1,
                .lastKey = 0}),
    zk_test::RowNames{});

TEST_F(ProgramTest, KeysTypedWhileTheTitleFadesInAreDropped) {
  // Back from the record screen, Down is typed while the title screen fades in:
  // its fade-out and the title's fade-in take about 0.27 s each.
  Press(pc::KeyDown());
  Press(pc::KeyEnter());
  Press(KeyChar(' '));
  machine_.TypeKeyAt(at_ + Ms(400), pc::KeyDown());
  CheckAt(at_ + Ms(400), [] { EXPECT_LT(Brightness, 100) << "the title should still be fading in"; });
  at_ += Ms(700);
  ExpectMenuAt(0);
  QuitFrom(0);
}

struct ReturnCase {
  const char* name;
  int entry;               // chosen from the menu
  std::int64_t screenFor;  // how long the screen behind it is left alone
  std::function<void()> onScreen;
};

class BackToStart : public ProgramTest, public ::testing::WithParamInterface<ReturnCase> {};

TEST_P(BackToStart, AfterEveryScreen) {
  const ReturnCase& param = GetParam();
  for (int i = 0; i < param.entry; ++i) Press(KeyDown());
  Press(pc::KeyEnter());
  at_ += param.screenFor;
  CheckNow(param.onScreen);
  Press(KeyChar(' '));
  at_ += Ms(1000);
  ExpectMenuAt(0);
  CheckNow([] { EXPECT_EQ(Pixel(100, 5), Interleave(100, 5, 2)) << "the title screen is drawn again"; });
  QuitFrom(0);
}

INSTANTIATE_TEST_SUITE_P(Table, BackToStart,
                         ::testing::Values(
                             // Straight up from the start cell the caterpillar meets the fence within
                             // 1.3 s (or poison on its way), and the game waits for a key.
                             ReturnCase{.name = "Game",
                                        .entry = 0,
                                        .screenFor = Ms(5000),
                                        .onScreen = [] { EXPECT_EQ(Pixel(32, 40), 7) << "the fence"; }},
                             ReturnCase{
                                 .name = "RecordScreen",
                                 .entry = 1,
                                 .screenFor = Ms(1000),
                                 .onScreen = [] { EXPECT_EQ(Pixel(158, 103), 14) << "the yellow frame"; }},
                             ReturnCase{.name = "Story",
                                        .entry = 2,
                                        .screenFor = Ms(1000),
                                        .onScreen =
                                            [] {
                                              EXPECT_TRUE(StoryShowing());
                                              EXPECT_EQ(Brightness, 100);
                                            }}),
                         zk_test::RowNames{});

TEST_F(ProgramTest, StoryStaysUntilAKey) {
  Press(KeyDown());
  Press(KeyDown());
  Press(pc::KeyEnter());
  for (std::int64_t after : {Ms(1000), Ms(10'000), Ms(30'000)}) {
    CheckAt(at_ + after, [] {
      EXPECT_TRUE(StoryShowing());
      EXPECT_EQ(Brightness, 100);
      EXPECT_EQ(MenuChoice, 2);
    });
  }
  at_ += Ms(30'000);
  Press(KeyChar('x'));
  at_ += Ms(700);
  ExpectMenuAt(0);
  QuitFrom(0);
}

// A key typed while the title fades out or the story fades in ends the story
// the moment it is fully shown: one fade of 100 steps of one tick each out,
// one in, and at once the next fade out.
TEST_F(ProgramTest, KeyTypedDuringTheFadesEndsTheStoryOnceShown) {
  for (std::int64_t typedAfter : {Ticks(30), Ticks(150)}) {
    SCOPED_TRACE(typedAfter);
    pc::HeadlessMachine machine{pc::HeadlessConfig{.limitClocks = Ms(120'000)}};
    machine.TypeKeyAt(kSplashKeyAt, KeyChar(' '));
    std::int64_t enter = kMenuUp + 2 * kGap;
    machine.TypeKeyAt(kMenuUp, KeyDown());
    machine.TypeKeyAt(kMenuUp + kGap, KeyDown());
    machine.TypeKeyAt(enter, pc::KeyEnter());
    machine.TypeKeyAt(enter + typedAfter, KeyChar('x'));
    machine.AtTime(enter + Ticks(160), [] {
      EXPECT_TRUE(StoryShowing());
      EXPECT_GT(Brightness, 50);
      EXPECT_LT(Brightness, 70);
    });
    // Five ticks after the fade-in's end the story is already fading out.
    machine.AtTime(enter + Ticks(205), [] {
      EXPECT_TRUE(StoryShowing());
      EXPECT_GE(Brightness, 92);
      EXPECT_LE(Brightness, 96);
    });
    machine.AtTime(enter + Ms(1500), [] {
      EXPECT_EQ(MenuChoice, 5);
      EXPECT_EQ(HighlightedEntry(), 0);
      EXPECT_EQ(Brightness, 100);
    });
    for (int i = 0; i < 3; ++i) machine.TypeKeyAt(enter + Ms(2000) + i * kGap, KeyDown());
    machine.TypeKeyAt(enter + Ms(3000), pc::KeyEnter());
    pc::RunResult result = machine.Run(ZirkovanMain);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_FALSE(result.timedOut);
  }
}

TEST_F(ProgramTest, KonecFadesOutSlowlyThenLeavesGraphics) {
  Press(KeyUp());
  const std::int64_t enter = at_ + kGap;
  std::uint64_t dacWritesBefore = 0;
  CheckAt(enter - Ms(1), [&] {
    dacWritesBefore = pc::DacRegisterWrites();
    EXPECT_EQ(MenuSelection, 3);
  });
  // 100 steps of four ticks each: half way after 200 ticks, nearly black
  // but still in graphics after 398.
  CheckAt(enter + Ticks(200), [] {
    EXPECT_GE(Brightness, 49);
    EXPECT_LE(Brightness, 51);
  });
  CheckAt(enter + Ticks(398), [] {
    EXPECT_LE(Brightness, 1);
    EXPECT_EQ(pc::CurrentVideoMode(), pc::kBiosVgaMode);
    EXPECT_EQ(VideoMode, 0x0902);
  });
  machine_.TypeKeyAt(enter, pc::KeyEnter());
  pc::RunResult result = machine_.Run(ZirkovanMain);
  EXPECT_FALSE(result.timedOut);
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(pc::DacRegisterWrites() - dacWritesBefore, 100u * 16u) << "one load of all 16 colours per step";
  // The last step ends on the 400th tick after the Enter, the first of them
  // coming up to one tick after it.
  std::int64_t took = pc::ElapsedClocks() - enter;
  EXPECT_GE(took, Ticks(399));
  EXPECT_LE(took, Ticks(400));
  EXPECT_EQ(pc::CurrentVideoMode(), pc::kBiosTextMode);
  EXPECT_EQ(VideoMode, 3);
  EXPECT_EQ(pc::PitDivisor(), 65536u) << "the timer's exit hook ran";
}

TEST(StoryText, LinesHaveTheirLengths) {
  ASSERT_EQ(StoryLines.size(), 16u);
  EXPECT_EQ(StoryLines[0].View(), "Byla jednou jedna zahradka a v ni zi-");
  for (std::size_t i = 1; i < 15; ++i) EXPECT_EQ(StoryLines[i].length, 36) << "line " << i + 1;
  EXPECT_EQ(StoryLines[15].length, 32);
  for (const PString& line : StoryLines) {
    for (char c : line.View()) EXPECT_TRUE(c >= ' ' && c <= '~') << "plain ASCII only: " << line.View();
  }
}

}  // namespace
