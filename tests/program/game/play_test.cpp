// Scripted games on the headless machine: the garden laid out by the test,
// keys typed at the end of chosen frames, and what the game did frame by
// frame, at its end and after it.
#include "program/game/play.hpp"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "frontends/headless/headless.hpp"
#include "game_harness.hpp"
#include "gtest/gtest.h"
#include "program/game/garden.hpp"
#include "program/game/record.hpp"
#include "program/graphics/palette.hpp"
#include "program/graphics/text_helpers.hpp"
#include "support/case_names.hpp"

namespace {

using zk_test::PrintTo;

using gametest::Item;
using gametest::kFrameClocks;
using gametest::ScriptedGame;
using gametest::Ticks;

constexpr CellKind L = CellKind::Leaf;
constexpr CellKind H = CellKind::Herb;
constexpr CellKind P = CellKind::Poison;

enum class End { Esc, Fence, Poison, Body };

struct Cell {
  int column, row;
  friend bool operator==(const Cell&, const Cell&) = default;
};

struct GameCase {
  const char* name;
  std::vector<Item> items = {};              // laid out in an otherwise empty garden
  std::map<int, std::vector<pc::Key>> keys;  // typed after that frame; 0 before the first
  End end;
  int frames;  // frames completed before the end
  std::uint16_t score;
  std::vector<Cell> heads = {};   // the head after each completed frame (optional)
  std::vector<int> lengths = {};  // the body length after each completed frame (optional)
  std::optional<std::uint16_t> startScore = std::nullopt;
};

const pc::Key kUp = pc::KeyUp(), kDown = pc::KeyDown(), kLeft = pc::KeyLeft(), kRight = pc::KeyRight(),
              kEsc = pc::KeyEsc();

const std::vector<GameCase> kCases = {
    // Keys still waiting at the death are dropped before the wait for a fresh one.
    {.name = "UpIntoTheFence",
     .keys = {{4, {kUp, kUp, kUp, kUp}}},
     .end = End::Fence,
     .frames = 5,
     .score = 0,
     .heads = {{5, 4}, {5, 3}, {5, 2}, {5, 1}, {5, 0}},
     .lengths = {2, 2, 2, 2, 2}},
    {.name = "RightIntoTheFence",
     .keys = {{0, {kRight}}},
     .end = End::Fence,
     .frames = 8,
     .score = 0,
     .heads = {{6, 5}, {7, 5}, {8, 5}, {9, 5}, {10, 5}, {11, 5}, {12, 5}, {13, 5}}},
    {.name = "LeftIntoTheFence",
     .keys = {{0, {kLeft}}},
     .end = End::Fence,
     .frames = 5,
     .score = 0,
     .heads = {{4, 5}, {3, 5}, {2, 5}, {1, 5}, {0, 5}}},
    // Down before the first step turns the start heading round without a collision.
    {.name = "DownIntoTheFence",
     .keys = {{0, {kDown}}},
     .end = End::Fence,
     .frames = 4,
     .score = 0,
     .heads = {{5, 6}, {5, 7}, {5, 8}, {5, 9}},
     .lengths = {2, 2, 2, 2}},
    {.name = "ArrowsOnePerStepInOrder",
     .keys = {{0, {kRight, kDown, kRight, kEsc}}},
     .end = End::Esc,
     .frames = 4,
     .score = 0,
     .heads = {{6, 5}, {6, 6}, {7, 6}, {8, 6}}},
    {.name = "EveryTurnAccepted",
     .keys = {{0, {kLeft}}, {1, {kUp}}, {2, {kRight}}, {3, {kRight}}, {4, {kDown}}, {5, {kEsc}}},
     .end = End::Esc,
     .frames = 6,
     .score = 0,
     .heads = {{4, 5}, {4, 4}, {5, 4}, {6, 4}, {6, 5}, {6, 6}}},
    // Its tail cell, the one it turns into, is emptied before the move.
    {.name = "TwoCellReversalSurvives",
     .keys = {{1, {kDown}}, {2, {kEsc}}},
     .end = End::Esc,
     .frames = 3,
     .score = 0,
     .heads = {{5, 4}, {5, 5}, {5, 6}},
     .lengths = {2, 2, 2}},
    {.name = "ThreeCellReversalDies",
     .items = {{5, 4, L}, {5, 3, L}, {5, 2, L}, {5, 1, L}},
     .keys = {{5, {kDown}}},
     .end = End::Body,
     .frames = 5,
     .score = 4,
     .heads = {{5, 4}, {5, 3}, {5, 2}, {5, 1}, {5, 0}},
     .lengths = {2, 2, 2, 2, 3}},
    // The fourth leaf leaves the tail in place on the next step.
    {.name = "TwoCellReversalWhileGrowingDies",
     .items = {{5, 4, L}, {5, 3, L}, {5, 2, L}, {5, 1, L}},
     .keys = {{4, {kDown}}},
     .end = End::Body,
     .frames = 4,
     .score = 4,
     .heads = {{5, 4}, {5, 3}, {5, 2}, {5, 1}},
     .lengths = {2, 2, 2, 2}},
    // Leaf, Herb, protected Poison, Leaf, Leaf, Leaf: only the fourth leaf grows it.
    {.name = "GrowthCountsLeavesOnly",
     .items = {{5, 4, L}, {5, 3, H}, {5, 2, P}, {5, 1, L}, {5, 0, L}, {6, 0, L}},
     .keys = {{5, {kRight}}, {7, {kEsc}}},
     .end = End::Esc,
     .frames = 8,
     .score = 6,
     .heads = {{5, 4}, {5, 3}, {5, 2}, {5, 1}, {5, 0}, {6, 0}, {7, 0}, {8, 0}},
     .lengths = {2, 2, 2, 2, 2, 2, 3, 3}},
    {.name = "HerbLeafPoisonKills",
     .items = {{5, 4, H}, {5, 3, L}, {5, 2, P}},
     .keys = {},
     .end = End::Poison,
     .frames = 2,
     .score = 2,
     .heads = {{5, 4}, {5, 3}}},
    {.name = "HerbPoisonScores",
     .items = {{5, 4, H}, {5, 3, P}},
     .keys = {{2, {kLeft}}, {3, {kEsc}}},
     .end = End::Esc,
     .frames = 4,
     .score = 2,
     .heads = {{5, 4}, {5, 3}, {4, 3}, {3, 3}}},
    {.name = "HerbHerbPoisonPoisonKillsOnTheSecond",
     .items = {{5, 4, H}, {5, 3, H}, {5, 2, P}, {5, 1, P}},
     .keys = {},
     .end = End::Poison,
     .frames = 3,
     .score = 3,
     .heads = {{5, 4}, {5, 3}, {5, 2}}},
    {.name = "EscEndsAfterItsStep",
     .items = {{5, 4, L}},
     .keys = {{0, {kEsc}}},
     .end = End::Esc,
     .frames = 1,
     .score = 1,
     .heads = {{5, 4}}},
    // The step of the Esc frame still happens, and here it kills.
    {.name = "EscFrameStepMayKill", .keys = {{5, {kEsc}}}, .end = End::Fence, .frames = 5, .score = 0},
    {.name = "ScoreStopsAtItsTop",
     .items = {{5, 4, L}, {5, 3, H}, {5, 2, L}},
     .keys = {{2, {kEsc}}},
     .end = End::Esc,
     .frames = 3,
     .score = 65535,
     .startScore = 65533},
};

class PlayGameTest : public ::testing::TestWithParam<GameCase> {
 protected:
  gametest::ScratchDir dir_;
};

// What a head looks like after a frame: a pink disc with eyes on the side it faces.
void ExpectEyes(const std::vector<std::uint8_t>& screen, Cell head, bool red, const std::string& where) {
  const int cx = 40 * head.column + 60, cy = 40 * head.row + 70;
  const int rim = gametest::CountColour(screen, cx - 10, cy - 10, cx + 10, cy + 10, red ? 4 : 8);
  EXPECT_GT(rim, 0) << where;
  EXPECT_EQ(gametest::CountColour(screen, cx - 10, cy - 10, cx + 10, cy + 10, red ? 8 : 4), 0) << where;
  EXPECT_EQ(gametest::CountColour(screen, 40, 50, 599, 449, red ? 4 : 8), rim) << where << ": other eyes";
}

TEST_P(PlayGameTest, PlaysAsScripted) {
  const GameCase& c = GetParam();
  ScriptedGame game;
  game.items = c.items;
  game.keysAfterFrame = c.keys;
  game.startScore = c.startScore;
  game.keepScreens = true;
  game.Play();

  ASSERT_FALSE(game.result.timedOut);
  ASSERT_TRUE(game.over);
  ASSERT_EQ(static_cast<int>(game.frames.size()), c.frames);
  EXPECT_EQ(game.scoreAtGameOver, c.score);
  for (std::size_t k = 0; k < c.heads.size() && k < game.frames.size(); ++k) {
    EXPECT_EQ((Cell{game.frames[k].column, game.frames[k].row}), c.heads[k]) << "after frame " << k + 1;
  }
  for (std::size_t k = 0; k < c.lengths.size() && k < game.frames.size(); ++k) {
    EXPECT_EQ(game.frames[k].length, c.lengths[k]) << "after frame " << k + 1;
  }

  // Every frame a full period after the one before; the first one a period after set-up.
  std::int64_t previous = game.setUpDoneAt;
  for (const auto& frame : game.frames) {
    EXPECT_EQ(frame.at - previous, kFrameClocks);
    previous = frame.at;
  }

  // The score box: nothing after "Score:" until the first item is eaten,
  // then the score in light grey on black; one head with eyes.
  for (std::size_t k = 0; k < game.frames.size(); ++k) {
    const auto& f = game.frames[k];
    const std::string where = "after frame " + std::to_string(k + 1);
    EXPECT_TRUE(gametest::TextDrawn(f.screen, 405, 10, 2, "Score:", 7)) << where;
    if (f.score == 0) {
      EXPECT_EQ(gametest::CountColour(f.screen, 501, 0, 639, 34, 7), 0) << where;
    } else {
      EXPECT_TRUE(gametest::TextExact(f.screen, 500, 10, 2, NumberText(f.score).View(), 7)) << where;
    }
    ExpectEyes(f.screen, {f.column, f.row}, f.antidote, where);
    // The head's cell was cleared to lawn, whatever lay there.
    EXPECT_TRUE(gametest::CornersAreLawn(f.screen.data(), f.column, f.row)) << where;
    // One attempt to place an item in every step.
    EXPECT_EQ(f.placements - (k == 0 ? game.placementsAtSetUp : game.frames[k - 1].placements), 1) << where;
  }
  if (!game.frames.empty()) {
    EXPECT_EQ(game.placementsAtGameOver - game.frames.back().placements, 0);
  }

  // The end: the death's text, and for a death no new head (no eyes anywhere).
  const auto& end = game.screenAtGameOver;
  const bool fence = gametest::TextDrawn(end, 100, 200, 2, gametest::kFenceText, 7);
  const bool poison = gametest::TextDrawn(end, 100, 200, 2, gametest::kPoisonText, 10);
  const bool body = gametest::TextDrawn(end, 100, 200, 2, gametest::kBodyText, 12);
  EXPECT_EQ(fence, c.end == End::Fence);
  EXPECT_EQ(poison, c.end == End::Poison);
  EXPECT_EQ(body, c.end == End::Body);
  if (c.end != End::Esc) {
    EXPECT_EQ(gametest::CountColour(end, 40, 50, 599, 449, 8), 0);
    EXPECT_EQ(gametest::CountColour(end, 40, 50, 599, 449, 4), 0);
    EXPECT_EQ(gametest::CountColour(end, 0, 0, 639, 479, 5) - gametest::CountColour(end, 40, 50, 599, 449, 5),
              0)
        << "caterpillar drawn outside the garden";
  }
  // The death comes in the frame after the last completed one; poison adds
  // its 63 colour steps of 4 ticks each.
  const std::int64_t lastDone = game.frames.empty() ? game.setUpDoneAt : game.frames.back().at;
  const std::uint64_t lastWrites = game.frames.empty() ? 0 : game.frames.back().dacWrites;
  if (c.end == End::Esc) {
    EXPECT_EQ(game.gameOverAt, lastDone);
    EXPECT_EQ(game.lastKeyAfter, 27);
  } else if (c.end == End::Poison) {
    EXPECT_EQ(game.gameOverAt - lastDone, kFrameClocks + 63 * Ticks(4));
    EXPECT_EQ(game.dacWritesAtGameOver - lastWrites, 63u);
    EXPECT_EQ(game.entry5AtGameOver.red, 0);
    EXPECT_EQ(game.entry5AtGameOver.green, 42);
    EXPECT_EQ(game.entry5AtGameOver.blue, 20);
    EXPECT_EQ(game.dac5AtGameOver, (std::array<std::uint8_t, 3>{0, 42, 20}));
  } else {
    EXPECT_EQ(game.gameOverAt - lastDone, kFrameClocks);
    EXPECT_EQ(game.entry5AtGameOver.green, 28);
  }

  // After the game: dark, pink restored, every Segment released, and the
  // score compared with the record (there was none).
  EXPECT_EQ(game.brightnessAfter, 0);
  EXPECT_EQ(game.entry5After.red, 63);
  EXPECT_EQ(game.entry5After.green, 28);
  EXPECT_EQ(game.entry5After.blue, 35);
  EXPECT_EQ(game.liveBlocksAfter, 0u);
  // Keys typed ahead were dropped; the fresh key that ended the wait is left for the menu.
  EXPECT_GE(game.returnedAt, gametest::kEndKeyAt);
  EXPECT_LT(game.returnedAt, gametest::kEndKeyAt + Ticks(101));
  EXPECT_EQ(game.keysLeftAfter, 1u);
  const auto record = gametest::ReadBytes("ZIRKOVAN.REK");
  if (c.score == 0) {
    EXPECT_FALSE(record.has_value());
  } else {
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(*record, (std::vector<std::uint8_t>{static_cast<std::uint8_t>(c.score & 0xFF),
                                                  static_cast<std::uint8_t>(c.score >> 8)}));
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, PlayGameTest, ::testing::ValuesIn(kCases), zk_test::RowNames{});

TEST(PlayEyes, HerbTurnsThemRedAndAProtectedPoisonBlackAgain) {
  gametest::ScratchDir dir;
  ScriptedGame game;
  game.items = {{5, 4, H}, {5, 3, P}};
  game.keysAfterFrame = {{2, {kEsc}}};
  game.keepScreens = true;
  game.Play();
  ASSERT_EQ(game.frames.size(), 3u);
  const int cx = 40 * 5 + 60;
  // Up: eyes at (cx - 6, cy - 5) and (cx + 6, cy - 5); the disc's centre stays pink.
  const auto& red = game.frames[0].screen;
  const int cy1 = 40 * 4 + 70;
  EXPECT_EQ(red[(cy1 - 5) * 640 + cx - 6], 12);
  EXPECT_EQ(red[(cy1 - 5) * 640 + cx + 6], 12);
  EXPECT_EQ(red[cy1 * 640 + cx], 5);
  const auto& black = game.frames[1].screen;
  const int cy2 = 40 * 3 + 70;
  EXPECT_EQ(black[(cy2 - 5) * 640 + cx - 6], 0);
  EXPECT_EQ(black[(cy2 - 5) * 640 + cx + 6], 0);
  EXPECT_TRUE(game.frames[0].antidote);
  EXPECT_FALSE(game.frames[1].antidote);
  EXPECT_EQ(game.frames[1].score, 2);
  // The previous head is a plain disc again: its eyes painted over.
  EXPECT_EQ(black[(cy1 - 5) * 640 + cx - 6], 5);
}

// The connector: a band 21 pixels wide from the previous head's centre to the new one's.
TEST(PlayConnector, JoinsTheCentresInEveryDirection) {
  gametest::ScratchDir dir;
  ScriptedGame game;
  // Up, Left, Down, Right from (5, 5): (5, 4), (4, 4), (4, 5), (5, 5).
  game.keysAfterFrame = {{1, {kLeft}}, {2, {kDown}}, {3, {kRight}}, {4, {kEsc}}};
  game.keepScreens = true;
  game.Play();
  ASSERT_EQ(game.frames.size(), 5u);
  struct Band {
    int left, top, right, bottom;
  };
  // Each frame's band, from the table of directions, checked on that frame's screen.
  const std::vector<Band> bands = {
      {40 * 5 + 50, 40 * 4 + 70, 40 * 5 + 70, 40 * 5 + 70},  // Up from (5, 5) to (5, 4)
      {40 * 4 + 60, 40 * 4 + 60, 40 * 5 + 60, 40 * 4 + 80},  // Left from (5, 4) to (4, 4)
      {40 * 4 + 50, 40 * 4 + 70, 40 * 4 + 70, 40 * 5 + 70},  // Down from (4, 4) to (4, 5)
      {40 * 4 + 60, 40 * 5 + 60, 40 * 5 + 60, 40 * 5 + 80},  // Right from (4, 5) to (5, 5)
  };
  for (std::size_t k = 0; k < bands.size(); ++k) {
    const auto& s = game.frames[k].screen;
    const Band& b = bands[k];
    // The band's long edges, away from the head disc with its eyes: all pink.
    for (int x = b.left; x <= b.right; ++x) {
      EXPECT_EQ(s[b.top * 640 + x], 5) << "frame " << k + 1 << " x " << x;
      EXPECT_EQ(s[b.bottom * 640 + x], 5) << "frame " << k + 1 << " x " << x;
    }
    for (int y = b.top; y <= b.bottom; ++y) {
      EXPECT_EQ(s[y * 640 + b.left], 5) << "frame " << k + 1 << " y " << y;
      EXPECT_EQ(s[y * 640 + b.right], 5) << "frame " << k + 1 << " y " << y;
    }
    // Halfway between the centres, clear of both discs, the band is 21 pixels wide.
    const int midX = (b.left + b.right) / 2, midY = (b.top + b.bottom) / 2;
    if (b.right - b.left == 20) {
      EXPECT_NE(s[midY * 640 + b.left - 1], 5) << "frame " << k + 1;
      EXPECT_NE(s[midY * 640 + b.right + 1], 5) << "frame " << k + 1;
    } else {
      EXPECT_EQ(b.bottom - b.top, 20);
      EXPECT_NE(s[(b.top - 1) * 640 + midX], 5) << "frame " << k + 1;
      EXPECT_NE(s[(b.bottom + 1) * 640 + midX], 5) << "frame " << k + 1;
    }
  }
}

// Pauses: "Paused" in white at (270, 464) while dimmed to 75, the key behind
// the P ending the pause, and that key acting in the next frame.
struct PauseCase {
  const char* name;
  std::vector<pc::Key> keysWithP;   // typed together with the P after frame 1
  std::optional<pc::Key> laterKey;  // typed during the pause, 100 ticks after its start
  std::vector<Cell> heads;
  int frames;
  int pauses;
};

const std::vector<PauseCase> kPauseCases = {
    {.name = "KeyBehindTheP",
     .keysWithP = {kRight, kEsc},
     .laterKey = std::nullopt,
     .heads = {{5, 4}, {5, 3}, {6, 3}, {7, 3}},
     .frames = 4,
     .pauses = 1},
    {.name = "KeyTypedDuringThePause",
     .keysWithP = {},
     .laterKey = kLeft,
     .heads = {{5, 4}, {5, 3}, {4, 3}, {3, 3}},
     .frames = 4,
     .pauses = 1},
    {.name = "PAfterPPausesAgain",
     .keysWithP = {pc::KeyChar('p'), kEsc},
     .laterKey = std::nullopt,
     .heads = {{5, 4}, {5, 3}, {5, 2}, {5, 1}},
     .frames = 4,
     .pauses = 2},
    {.name = "EscEndsTheGameAfterTheNextStep",
     .keysWithP = {kEsc},
     .laterKey = std::nullopt,
     .heads = {{5, 4}, {5, 3}, {5, 2}},
     .frames = 3,
     .pauses = 1},
};

class PauseTest : public ::testing::TestWithParam<PauseCase> {
 protected:
  gametest::ScratchDir dir_;
};

TEST_P(PauseTest, DimsWaitsAndGoesOn) {
  const PauseCase& c = GetParam();
  ScriptedGame game;
  std::vector<pc::Key> keys = {pc::KeyChar('P')};
  keys.insert(keys.end(), c.keysWithP.begin(), c.keysWithP.end());
  game.keysAfterFrame = {{1, keys}};
  int checks = 0;
  std::int64_t pauseKeyAt = -1;
  game.afterFrame = [&](pc::HeadlessMachine& m, int frame) {
    if (frame != 1) return;
    // Frame 2 starts a period from now and dims in 25 steps of one tick; the
    // last step has set 75 once the 24th tick is past.
    const std::int64_t pauseStarts = m.NowClocks() + kFrameClocks;
    m.AtTime(pauseStarts + Ticks(24) + 1, [&] {
      EXPECT_EQ(Brightness, 75);
      EXPECT_EQ(pc::DacRegisters()[DacIndex(15)], (std::array<std::uint8_t, 3>{47, 47, 47}));
      EXPECT_EQ(pc::DacRegisters()[DacIndex(5)], (std::array<std::uint8_t, 3>{47, 21, 26}));
      EXPECT_TRUE(gametest::TextExact(gametest::CopyScreen(), 270, 464, 2, "Paused", 15));
      ++checks;
    });
    if (c.laterKey) {
      // Between two ticks, so the fade back starts on a fresh tick.
      pauseKeyAt = pauseStarts + Ticks(100) + 1000;
      m.TypeKeyAt(pauseKeyAt, *c.laterKey);
      m.TypeKeyAt(pauseKeyAt + 1, kEsc);
    }
  };
  game.keepScreens = true;
  game.Play();
  ASSERT_FALSE(game.result.timedOut);
  EXPECT_EQ(checks, 1);
  ASSERT_EQ(static_cast<int>(game.frames.size()), c.frames);
  for (std::size_t k = 0; k < c.heads.size(); ++k) {
    EXPECT_EQ((Cell{game.frames[k].column, game.frames[k].row}), c.heads[k]) << "after frame " << k + 1;
  }
  // The pause frame takes its step at once after the fade back, and the
  // frame after a pause comes a full period later.
  if (c.laterKey) {
    EXPECT_GT(game.frames[1].at - pauseKeyAt, Ticks(24));
    EXPECT_LT(game.frames[1].at - pauseKeyAt, Ticks(25));
  } else {
    EXPECT_EQ(game.frames[1].at - game.frames[0].at, kFrameClocks + Ticks(50));
  }
  for (int k = 2; k < c.frames; ++k) {
    const bool pausedAgain = c.pauses == 2 && k == 2;
    EXPECT_EQ(game.frames[k].at - game.frames[k - 1].at, kFrameClocks + (pausedAgain ? Ticks(50) : 0))
        << "frame " << k + 1;
  }
  // The word is gone again once a pause is over.
  for (const auto& f : game.frames) EXPECT_EQ(gametest::CountColour(f.screen, 270, 464, 381, 479, 15), 0);
  EXPECT_EQ(game.lastKeyAfter, 27);
  EXPECT_EQ(game.brightnessAfter, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, PauseTest, ::testing::ValuesIn(kPauseCases), zk_test::RowNames{});

// A Segment that cannot be had ends the game there, the score still counting.
TEST(PlayMemory, NoRoomForASegmentEndsTheGameAsEscWould) {
  gametest::ScratchDir dir;
  ScriptedGame game;
  game.items = {{5, 4, L}};
  game.beforeGame = [] {
    // The largest block the heap still gives, found by halving; then a filler
    // that leaves room for exactly one Segment, the one set-up takes.
    std::size_t low = 0, high = std::size_t{1} << 30;
    while (low + 1 < high) {
      const std::size_t mid = low + (high - low) / 2;
      void* probe = pc::HeapAllocate(mid);
      if (probe != nullptr) {
        pc::HeapFree(probe);
        low = mid;
      } else {
        high = mid;
      }
    }
    ASSERT_GT(low, sizeof(Segment));
    ASSERT_NE(pc::HeapAllocate(low - sizeof(Segment)), nullptr);
  };
  game.Play();
  ASSERT_FALSE(game.result.timedOut);
  ASSERT_TRUE(game.over);
  // The first step eats the leaf, finds no room for the new head's Segment and ends.
  EXPECT_EQ(game.frames.size(), 0u);
  EXPECT_EQ(game.gameOverAt - game.setUpDoneAt, kFrameClocks);
  EXPECT_EQ(game.scoreAtGameOver, 1);
  EXPECT_EQ(gametest::ReadBytes("ZIRKOVAN.REK"), (std::vector<std::uint8_t>{1, 0}));
  EXPECT_EQ(game.liveBlocksAfter, 1u);  // the filler alone, taken before the game
  EXPECT_EQ(game.brightnessAfter, 0);
}

// The pace without pauses and the first frame after set-up: covered by every
// scripted case above; here a long game checks it over many frames.
TEST(PlayPace, EveryFrameAPeriodApartOverALongWalk) {
  gametest::ScratchDir dir;
  ScriptedGame game;
  // A square walk round the middle of the empty garden, 20 steps, then Esc.
  for (int lap = 0; lap < 5; ++lap) {
    game.keysAfterFrame[lap * 4 + 1] = {kLeft};
    game.keysAfterFrame[lap * 4 + 2] = {kDown};
    game.keysAfterFrame[lap * 4 + 3] = {kRight};
    game.keysAfterFrame[lap * 4 + 4] = {kUp};
  }
  game.keysAfterFrame[20] = {kUp, kEsc};
  game.Play();
  ASSERT_EQ(game.frames.size(), 22u);
  std::int64_t previous = game.setUpDoneAt;
  for (const auto& f : game.frames) {
    EXPECT_EQ(f.at - previous, Ticks(74));
    previous = f.at;
  }
  // Each lap: up to (5, 4), left, down, and right back to the start cell.
  for (std::size_t k = 0; k < 21; ++k) {
    static constexpr std::array<std::array<int, 2>, 4> kLap = {{{5, 4}, {4, 4}, {4, 5}, {5, 5}}};
    EXPECT_EQ(game.frames[k].column, kLap[k % 4][0]) << "frame " << k + 1;
    EXPECT_EQ(game.frames[k].row, kLap[k % 4][1]) << "frame " << k + 1;
  }
}

// Not a check: writes the pictures of a game in progress and of each death
// for the documentation (run with --gtest_also_run_disabled_tests; the
// directory from ZK_SCREENSHOT_DIR, else docs/screenshots of the sources).
TEST(PlayScreenshots, DISABLED_Write) {
  const char* env = std::getenv("ZK_SCREENSHOT_DIR");
  const std::string out = env ? env : std::string(ZK_SOURCE_DIR) + "/docs/screenshots";
  gametest::ScratchDir dir;
  std::map<End, std::string> deaths = {
      {End::Fence, "death-fence.png"}, {End::Poison, "death-poison.png"}, {End::Body, "death-body.png"}};
  bool inProgress = false;
  for (int seed = 1; seed < 300 && (!deaths.empty() || !inProgress); ++seed) {
    ScriptedGame game;
    game.layOutGarden = false;
    game.config.startTime = {static_cast<std::uint8_t>(seed % 24), static_cast<std::uint8_t>(seed * 7 % 60),
                             static_cast<std::uint8_t>(seed * 13 % 60), 0};
    gametest::Steering steering{std::mt19937(static_cast<std::uint32_t>(seed))};
    steering.fatal = 0;
    const int steered = 50 + seed % 30;
    game.afterFrame = [&](pc::HeadlessMachine& m, int frame) {
      if (frame == 45 && !inProgress && gametest::BodyLength() >= 6 && Antidote) {
        ASSERT_TRUE(pc::SaveScreenshot(out + "/game-in-progress.png"));
        inProgress = true;
      }
      if (frame < steered) {
        steering(m);
      } else if (deaths.count(End::Body) != 0) {
        // Into its own body where it lies beside the head.
        static constexpr std::array<std::array<int, 2>, 4> kStep = {{{1, 0}, {0, -1}, {-1, 0}, {0, 1}}};
        const std::array<pc::Key, 4> arrows = {kRight, kUp, kLeft, kDown};
        for (int d = 0; d < 4; ++d) {
          const int c = HeadColumn + kStep[d][0], r = HeadRow + kStep[d][1];
          if (d != (Direction + 2) % 4 && c >= 0 && c < 14 && r >= 0 && r < 10 &&
              Garden[c][r] == CellKind::Body) {
            m.TypeKeyNow(arrows[d]);
            break;
          }
        }
      }
    };
    game.atGameOver = [&] {
      End end = End::Esc;
      if (HeadColumn < 0 || HeadColumn > 13 || HeadRow < 0 || HeadRow > 9) {
        end = End::Fence;
      } else if (Garden[HeadColumn][HeadRow] == CellKind::Poison) {
        end = End::Poison;
      } else if (Garden[HeadColumn][HeadRow] == CellKind::Body) {
        end = End::Body;
      }
      auto wanted = deaths.find(end);
      if (wanted == deaths.end() || gametest::BodyLength() < 5) return;
      ASSERT_TRUE(pc::SaveScreenshot(out + "/" + wanted->second));
      deaths.erase(wanted);
    };
    game.Play();
  }
  EXPECT_TRUE(inProgress);
  EXPECT_TRUE(deaths.empty());
}

}  // namespace
