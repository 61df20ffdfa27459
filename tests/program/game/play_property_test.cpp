// Many seeded games with random keys, checked after every frame: the body
// list and the garden agree, the items are counted right, the caterpillar is
// drawn only on its own cells, and the heap holds exactly its Segments.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "frontends/headless/headless.hpp"
#include "game_harness.hpp"
#include "gtest/gtest.h"
#include "program/game/garden.hpp"
#include "program/game/play.hpp"
#include "program/graphics/palette.hpp"

namespace {

using gametest::kFrameClocks;
using gametest::ScriptedGame;

// Empty when everything holds; otherwise what does not.
std::string BrokenInvariant() {
  // Broken rules pile up in this text so one call can report several; the early returns are for
  // cases where going on would index outside the garden, never finish, or repeat itself for pixel
  // after pixel.
  std::ostringstream why;
  std::array<std::array<int, GardenRows>, GardenColumns> segmentsOn{};
  int segments = 0;
  const Segment* newest = nullptr;
  for (const Segment* s = TailSegment; s != nullptr; s = s->Next) {
    ++segments;
    // This must come before the cell is used as an index, in the tally and in Garden alike.
    if (s->Column < 0 || s->Column >= GardenColumns || s->Row < 0 || s->Row >= GardenRows) {
      why << "segment outside the garden at " << int{s->Column} << "," << int{s->Row};
      return why.str();
    }
    ++segmentsOn[s->Column][s->Row];
    if (Garden[s->Column][s->Row] != CellKind::Body) why << "segment on a cell that is not Body; ";
    // The distance in columns plus rows must be exactly 1: from (5, 4) to (5, 3) gives 1, the same
    // cell twice gives 0, a diagonal step gives 2.
    if (newest != nullptr && std::abs(newest->Column - s->Column) + std::abs(newest->Row - s->Row) != 1) {
      why << "segments not neighbours; ";
    }
    newest = s;
    // A list with a loop in it would never reach null; more segments than the garden has cells
    // proves one.
    if (segments > GardenColumns * GardenRows) return "the body list does not end";
  }
  // Next leads from the tail towards the head, so the last segment visited is the newest. An empty
  // list fails here too.
  if (newest == nullptr || newest->Column != HeadColumn || newest->Row != HeadRow) {
    why << "the newest segment is not the head; ";
  }
  int items = 0;
  for (int c = 0; c < GardenColumns; ++c) {
    for (int r = 0; r < GardenRows; ++r) {
      const CellKind kind = Garden[c][r];
      // The walk above showed that each segment lies on a Body cell; this is the other direction,
      // and also catches two segments sharing one cell.
      if (kind == CellKind::Body && segmentsOn[c][r] != 1) why << "Body cell without exactly one segment; ";
      if (kind == CellKind::Leaf || kind == CellKind::Herb || kind == CellKind::Poison) ++items;
    }
  }
  if (items != ItemCount) why << "ItemCount " << int{ItemCount} << " but " << items << " items; ";
  if (ItemCount > MaxItems) why << "more than 60 items; ";
  // A segment dropped from the list but not freed shows up as one block too many.
  if (pc::HeapLiveBlocks() != static_cast<std::size_t>(segments)) {
    why << pc::HeapLiveBlocks() << " heap blocks for " << segments << " segments; ";
  }

  // The caterpillar's colour only on its own cells; eyes only on the head's.
  const std::uint8_t* v = pc::VideoMemory();
  for (int y = 0; y < pc::kScreenHeight; ++y) {
    for (int x = 0; x < pc::kScreenWidth; ++x) {
      const std::uint8_t colour = v[y * pc::kScreenWidth + x];
      if (colour != 5 && colour != 8 && colour != 4) continue;
      // The bounds are tested on the pixel because division rounds towards zero: x = 39 gives (39
      // - 40) / 40 = 0, which would pass for column 0. They also guard the Garden index below.
      const bool inLawn = x >= 40 && x < 600 && y >= 50 && y < 450;
      const int c = (x - 40) / 40, r = (y - 50) / 40;
      if (!inLawn || Garden[c][r] != CellKind::Body) {
        why << "colour " << int{colour} << " drawn off the body at " << x << "," << y;
        return why.str();
      }
      if (colour != 5 && (c != HeadColumn || r != HeadRow)) {
        why << "eyes off the head at " << x << "," << y;
        return why.str();
      }
    }
  }
  return why.str();
}

// One seeded game. Steered games pick turns that keep the caterpillar alive
// most of the time, so it grows long; the others get a stream of random keys
// at random times, several within a frame, pauses among them.
struct PropertyRun {
  int seed = 0;
  bool steered = false;
  int frames = 0;
  int longest = 0;
  std::string failure;

  void Play() {
    std::mt19937 rng(static_cast<std::uint32_t>(seed));
    auto chance = [&](double p) { return std::uniform_real_distribution<double>(0, 1)(rng) < p; };
    const std::array<pc::Key, 4> arrows = {pc::KeyRight(), pc::KeyUp(), pc::KeyLeft(), pc::KeyDown()};
    // Steering draws from its own generator, so the pause draws through chance do not shift its
    // choices.
    gametest::Steering steering{std::mt19937(static_cast<std::uint32_t>(seed) * 7919u)};
    ScriptedGame game;
    game.layOutGarden = false;
    // The remainders keep each field in range while varying it by seed: seed 40 gives 16, 40, 40
    // and 40.
    game.config.startTime = {static_cast<std::uint8_t>(seed % 24), static_cast<std::uint8_t>(seed * 7 % 60),
                             static_cast<std::uint8_t>(seed * 13 % 60),
                             static_cast<std::uint8_t>(seed * 31 % 100)};
    if (!steered) {
      std::int64_t t = 0;
      for (int k = 0; k < 120; ++k) {
        t += std::uniform_int_distribution<std::int64_t>(0, 2 * kFrameClocks)(rng);
        // Of 20 equally likely values, 0 to 15 are arrows, four for each direction, 16 and 17 are
        // x, 18 is p and 19 is F1.
        const int pick = std::uniform_int_distribution<int>(0, 19)(rng);
        const pc::Key key = pick < 16   ? arrows[static_cast<std::size_t>(pick % 4)]
                            : pick < 18 ? pc::KeyChar('x')
                            : pick < 19 ? pc::KeyChar('p')
                                        : pc::ExtendedKey(0x3B);  // F1: an extended key without a meaning
        game.keysAt.push_back({t, key});
      }
      // Ends a game that has outlived its keys; if it is paused by then, this key ends the pause
      // instead.
      game.keysAt.push_back({t + kFrameClocks, pc::KeyEsc()});
    }
    game.afterFrame = [&](pc::HeadlessMachine& m, int frame) {
      frames = frame;
      longest = std::max(longest, gametest::BodyLength());
      // Only the first broken frame is kept, as later ones would mostly repeat it.
      if (failure.empty()) {
        const std::string broken = BrokenInvariant();
        if (!broken.empty()) failure = "frame " + std::to_string(frame) + ": " + broken;
      }
      if (!steered) return;
      if (frame >= 400) {
        m.TypeKeyNow(pc::KeyEsc());
        return;
      }
      steering(m);
      // About one frame in a hundred pauses; the x behind the P ends the pause, during which no
      // frame completes and so nothing here would type a key.
      if (chance(0.01)) {
        m.TypeKeyNow(pc::KeyChar('P'));
        m.TypeKeyNow(pc::KeyChar('x'));
      }
    };
    game.Play();
    if (game.result.timedOut) failure += " timed out";
    if (!game.over) failure += " never ended";
    if (game.liveBlocksAfter != 0) failure += " Segments left after the game";
    if (game.brightnessAfter != 0) failure += " not dark after the game";
    // Death by poison fades this entry to green, so the game has to put 63, 28, 35 back.
    if (game.entry5After.red != 63 || game.entry5After.green != 28 || game.entry5After.blue != 35) {
      failure += " pink not restored";
    }
  }
};

TEST(PlayProperty, InvariantsHoldAfterEveryFrame) {
  gametest::ScratchDir dir;
  int totalFrames = 0, longest = 0;
  for (int seed = 1; seed <= 40; ++seed) {
    PropertyRun run;
    run.seed = seed;
    // Even seeds are steered and odd ones random, 20 games of each.
    run.steered = seed % 2 == 0;
    run.Play();
    EXPECT_TRUE(run.failure.empty()) << "seed " << seed << (run.steered ? " steered" : " random keys") << ": "
                                     << run.failure;
    totalFrames += run.frames;
    longest = std::max(longest, run.longest);
  }
  // The games must have got somewhere for the checks to mean anything.
  EXPECT_GT(totalFrames, 2000);
  EXPECT_GT(longest, 8);
  std::cout << "[ info ] " << totalFrames << " frames checked, longest caterpillar " << longest << "\n";
}

}  // namespace
