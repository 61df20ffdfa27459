// A front end's hold (a minimised window, a hidden tab) in the middle of a
// game: the game goes on afterwards exactly as if no time had passed, only
// later by the hold's length on the world's clock.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "frontends/headless/headless.hpp"
#include "game_harness.hpp"
#include "platform/machine.hpp"
#include "program/game/garden.hpp"
#include "program/game/play.hpp"
#include "support/case_names.hpp"

namespace {

using gametest::kFrameClocks;
using gametest::ScriptedGame;

struct HoldCase {
  const char* name;
  int afterFrame;       // the hold begins `offset` after this frame's step
  std::int64_t offset;  // clocks
  std::int64_t length;  // clocks
};

using zk_test::PrintTo;

struct Moment {
  std::int64_t world, machine;
  std::uint64_t ticks;
  std::uint32_t biosTicks;
  int column, row, score, length;
  std::uint64_t dacWrites;
  std::array<std::array<CellKind, GardenRows>, GardenColumns> garden;
  friend bool operator==(const Moment&, const Moment&) = default;
};

struct Played {
  std::vector<Moment> moments;
  std::uint16_t score = 0;
  std::vector<std::uint8_t> screenAtGameOver;
  std::int64_t gameOverAt = -1;
  bool timedOut = true;
};

// One game in a garden of the random source's making, with turns at fixed
// frames, held or not.
Played Play(const HoldCase& c, bool held) {
  gametest::ScratchDir dir;  // the game's end looks at the record file
  ScriptedGame game;
  game.layOutGarden = false;
  game.config.startTime = {9, 41, 7, 3};
  game.keysAfterFrame = {
      {2, {pc::KeyUp()}}, {5, {pc::KeyLeft()}}, {9, {pc::KeyDown()}}, {14, {pc::KeyEsc()}}};
  Played played;
  auto hold = [&](pc::HeadlessMachine& m, std::int64_t at) {
    if (held) m.HoldAt(at, c.length);
  };
  game.afterFrame = [&](pc::HeadlessMachine& m, int frame) {
    played.moments.push_back({m.Now(), m.NowClocks(), pc::TimerInterruptsDelivered(), pc::BiosTickCount(),
                              HeadColumn, HeadRow, Score, gametest::BodyLength(), pc::DacRegisterWrites(),
                              Garden});
    if (frame == c.afterFrame) hold(m, m.Now() + c.offset);
  };
  game.Play();
  played.score = game.scoreAtGameOver;
  played.screenAtGameOver = game.screenAtGameOver;
  played.gameOverAt = game.gameOverAt;
  played.timedOut = game.result.timedOut;
  return played;
}

class HoldStill : public testing::TestWithParam<HoldCase> {};

TEST_P(HoldStill, LeavesTheGameAsWithoutItOnlyLaterByItsLength) {
  const HoldCase& c = GetParam();
  const Played plain = Play(c, false);
  const Played held = Play(c, true);
  ASSERT_FALSE(plain.timedOut);
  ASSERT_FALSE(held.timedOut);
  ASSERT_EQ(held.moments.size(), plain.moments.size());
  ASSERT_GT(plain.moments.size(), static_cast<std::size_t>(c.afterFrame) + 2)
      << "the hold falls inside the game";
  for (std::size_t i = 0; i < plain.moments.size(); ++i) {
    SCOPED_TRACE("frame " + std::to_string(i + 1));
    Moment expected = plain.moments[i];
    // Only the world's clock sees the hold, from the first step after it on.
    if (static_cast<int>(i) >= c.afterFrame) expected.world += c.length;
    EXPECT_EQ(held.moments[i].world, expected.world);
    EXPECT_EQ(held.moments[i].machine, expected.machine);
    EXPECT_EQ(held.moments[i].ticks, expected.ticks);
    EXPECT_EQ(held.moments[i].biosTicks, expected.biosTicks);
    EXPECT_TRUE(held.moments[i] == expected) << "head, score, length, DAC writes or garden differ";
  }
  EXPECT_EQ(held.gameOverAt, plain.gameOverAt);
  EXPECT_EQ(held.score, plain.score);
  EXPECT_TRUE(held.screenAtGameOver == plain.screenAtGameOver);
}

constexpr std::int64_t kSecond = pc::kPitInputHz;

INSTANTIATE_TEST_SUITE_P(Game, HoldStill,
                         testing::Values(HoldCase{"MidStep", 4, kFrameClocks / 2, 3 * kSecond},
                                         HoldCase{"JustBeforeTheStepsLastTick", 6, kFrameClocks - 1,
                                                  3 * kSecond},
                                         HoldCase{"RightAfterAStep", 3, 0, 5 * kSecond},
                                         HoldCase{"ForAMinute", 7, kFrameClocks / 3, 60 * kSecond}),
                         zk_test::RowNames{});

}  // namespace
