/*
 * Checks that DrawCell paints a cell's picture inside its own 40-pixel square, and that
 * PlaceRandomItem lays an item only when the garden, the count and the draws allow it. Both take
 * their chances from the random source, so the fixture hooks that source, logs the range of each
 * draw and can replace its value. The tests compare the log with a table of expected ranges, and
 * the screen with a snapshot taken just before the call. Garden and ItemCount are shared globals,
 * so a test sets them, its script and the hook before it calls the code. The last test writes a
 * picture file for people to look at.
 */
#include "program/game/garden.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "frontends/headless/headless.hpp"
#include "platform/machine.hpp"
#include "program/graphics/drawing.hpp"
#include "program/graphics/palette.hpp"
#include "program/graphics/screen_fixture.hpp"
#include "program/graphics/startup.hpp"
#include "support/case_names.hpp"

namespace {
using zk_test::PrintTo;

using screen::At;

// Lawn() yields only 0 or 2, so a pixel still showing this colour was not painted.
constexpr std::uint8_t kBackdrop = 13;

// Left edge of a cell in pixels: column 13 starts at 560 and ends at 599.
int Left(int column) {
  return column * 40 + 40;
}
int Top(int row) {
  return row * 40 + 50;
}

// The lawn's colour at a screen pixel: the interleave pattern in green.
std::uint8_t Lawn(int x, int y) {
  // Even rows light x % 8 = 0, 1, 4 and 5, odd rows the other four. At x 198, y 150 the mask is
  // 0x80 >> 6 = 0x02, which 0xCC lacks, so the pixel is black.
  return ((y % 2 == 0 ? 0xCC : 0x33) & (0x80 >> (x % 8))) ? 2 : 0;
}

// The ranges DrawCell must ask for, in order, for one picture. They are compared as a whole, so an
// extra, missing or swapped draw fails the test. Poison makes 7 + 180 + 60 + 66 = 313 draws; kinds
// without an entry must make none.
std::vector<std::uint32_t> Draws(CellKind kind) {
  switch (kind) {
    case CellKind::Leaf:
      return {6, 6, 6, 6, 6, 6};
    case CellKind::Herb:
      return {4, 7, 10, 10, 5, 8, 10, 10};
    case CellKind::Poison: {
      std::vector<std::uint32_t> d = {5, 6, 3, 2, 4, 6, 3};
      for (int i = 0; i < 90; ++i) d.insert(d.end(), {28, 14});
      for (int i = 0; i < 30; ++i) d.insert(d.end(), {10, 8});
      for (int i = 0; i < 33; ++i) d.insert(d.end(), {39, 39});
      return d;
    }
    default:
      return {};
  }
}

class GardenTest : public screen::GraphicsTest {
 protected:
  void SetUp() override {
    screen::GraphicsTest::SetUp();
    // Garden and ItemCount outlive a test, so without this reset one test's items would block
    // cells in the next.
    for (auto& column : Garden) column.fill(CellKind::Empty);
    ItemCount = 0;
  }

  // Every draw's range is recorded; scripted values are used first, then
  // the chooser decides.
  void Hook(std::function<std::uint32_t(std::uint32_t n, std::uint32_t drawn)> choose) {
    // The chooser is captured by value because the parameter is gone once Hook returns. The log
    // and the script are reached through this, so a test may clear or refill them after hooking.
    pc::SetRandomHook([this, choose](std::uint32_t n, std::uint32_t drawn) {
      ranges_.push_back(n);
      if (!script_.empty()) {
        const std::uint32_t v = script_.front();
        script_.pop_front();
        return v;
      }
      // With the script used up, n and the generator's own value go to the chooser, so a draw the
      // test did not expect still gets an answer and shows up in the log.
      return choose(n, drawn);
    });
  }

  std::vector<std::uint32_t> ranges_;
  std::deque<std::uint32_t> script_;
};

const auto kLowest = [](std::uint32_t, std::uint32_t) { return 0u; };
// The highest value of a draw is n - 1, so a range of 28 gives 27; a range of 0 would wrap around.
const auto kHighest = [](std::uint32_t n, std::uint32_t) { return n - 1; };
const auto kAsDrawn = [](std::uint32_t, std::uint32_t drawn) { return drawn; };

struct PictureCase {
  const char* name;
  CellKind kind;
  // The fill state DrawCell must leave behind, since later drawing inherits it.
  std::uint8_t fillPattern, fillColour;
  int colourAfter;  // -1: left as it was
};

class PictureTest : public GardenTest, public ::testing::WithParamInterface<PictureCase> {};

// Runs one kind through the four corner cells and an inner one, with the lowest, the highest and
// the generator's own draws. The ranges must match the table whichever values come back, so the
// number of draws may not depend on them.
TEST_P(PictureTest, StaysInItsCellAndDrawsInTheOrderAndRangesOfItsTable) {
  const PictureCase& c = GetParam();
  const std::pair<int, int> cells[] = {{0, 0}, {13, 9}, {6, 4}, {13, 0}, {0, 9}};
  const std::function<std::uint32_t(std::uint32_t, std::uint32_t)> choosers[] = {kLowest, kHighest, kAsDrawn};
  pc::SeedRandom(4242);
  for (std::size_t k = 0; k < std::size(choosers); ++k) {
    Hook(choosers[k]);
    // Fixed draws give the same picture every time; the generator's differ.
    const int repeats = &choosers[k] == &choosers[2] ? 25 : 1;
    for (const auto& [column, row] : cells) {
      for (int repeat = 0; repeat < repeats; ++repeat) {
        Garden[static_cast<std::size_t>(column)][static_cast<std::size_t>(row)] = c.kind;
        screen::Fill(kBackdrop);
        // A known colour, so that a kind with colourAfter -1 can be shown to have left it alone.
        SetColor(6);
        const auto before = screen::Snapshot();
        ranges_.clear();
        DrawCell(static_cast<std::int8_t>(column), static_cast<std::int8_t>(row));

        const int l = Left(column), t = Top(row);
        ASSERT_EQ(screen::ChangedOutside(before, l, t, l + 39, t + 39), 0) << column << "," << row;
        int lawnEdgeWrong = 0, untouched = 0;
        // Only the left column and top row must stay lawn; a picture may reach the right and
        // bottom edges, as the poison's spots at +39 do.
        for (int i = 0; i < 40; ++i) {
          if (At(l, t + i) != Lawn(l, t + i)) ++lawnEdgeWrong;
          if (At(l + i, t) != Lawn(l + i, t)) ++lawnEdgeWrong;
          for (int j = 0; j < 40; ++j) untouched += At(l + i, t + j) == kBackdrop;
        }
        ASSERT_EQ(lawnEdgeWrong, 0) << "the picture reached the cell's left column or top row";
        ASSERT_EQ(untouched, 0) << "the lawn covers the whole cell";
        ASSERT_EQ(ranges_, Draws(c.kind));
        ASSERT_EQ(GetFillPattern(), c.fillPattern);
        ASSERT_EQ(GetFillColor(), c.fillColour);
        ASSERT_EQ(GetColor(), c.colourAfter < 0 ? 6 : c.colourAfter);
      }
    }
  }
}

// Body and the cast value 7 expect the same as Empty: lawn, no draws and an untouched drawing
// colour.
INSTANTIATE_TEST_SUITE_P(
    Kinds, PictureTest,
    ::testing::Values(
        PictureCase{
            .name = "Empty", .kind = CellKind::Empty, .fillPattern = 9, .fillColour = 2, .colourAfter = -1},
        PictureCase{
            .name = "Leaf", .kind = CellKind::Leaf, .fillPattern = 1, .fillColour = 2, .colourAfter = 2},
        PictureCase{
            .name = "Herb", .kind = CellKind::Herb, .fillPattern = 1, .fillColour = 2, .colourAfter = 2},
        PictureCase{.name = "Poison",
                    .kind = CellKind::Poison,
                    .fillPattern = 1,
                    .fillColour = 15,
                    .colourAfter = 10},
        PictureCase{
            .name = "Body", .kind = CellKind::Body, .fillPattern = 9, .fillColour = 2, .colourAfter = -1},
        PictureCase{.name = "Unknown",
                    .kind = static_cast<CellKind>(7),
                    .fillPattern = 9,
                    .fillColour = 2,
                    .colourAfter = -1}),
    zk_test::RowNames{});

// A pixel's offset from the cell's top left corner and the colour it must have.
struct Spot {
  int dx, dy;
  std::uint8_t colour;
};

// Pixels that only the right offsets, in the right direction, put there.
TEST_F(GardenTest, PicturesAtTheirLowestAndHighestDraws) {
  struct Case {
    CellKind kind;
    bool highest;
    std::vector<Spot> spots;
  };
  const Case cases[] = {
      {CellKind::Leaf, false, {{19, 20, 2}, {19, 34, 2}}},  // the stalk, where the lawn is black
      {CellKind::Herb, false, {{2, 10, 9}, {38, 10, 9}, {20, 1, 9}, {20, 10, 15}, {15, 10, 7}, {20, 38, 2}}},
      // The heap's corners (outlined), one green speck, the red specks.
      {CellKind::Poison,
       false,
       {{20, 7, 10}, {39, 33, 10}, {19, 39, 10}, {1, 33, 10}, {7, 23, 10}, {1, 1, 12}}},
      {CellKind::Poison,
       true,
       {{20, 11, 10}, {34, 31, 10}, {20, 36, 10}, {6, 31, 10}, {25, 22, 10}, {39, 39, 12}}},
  };
  for (const Case& c : cases) {
    // The two lambdas have different types, so one is turned into a std::function to give the
    // conditional a common type.
    Hook(c.highest ? std::function<std::uint32_t(std::uint32_t, std::uint32_t)>(kHighest) : kLowest);
    Garden[3][2] = c.kind;
    screen::Fill(kBackdrop);
    DrawCell(3, 2);
    for (const Spot& s : c.spots) {
      EXPECT_EQ(At(Left(3) + s.dx, Top(2) + s.dy), s.colour)
          << static_cast<int>(c.kind) << (c.highest ? " highest" : " lowest") << " at +" << s.dx << ",+"
          << s.dy;
    }
  }
  // Outside the heap in that corner only lawn: the heap's corner is where it is.
  Hook(kLowest);
  Garden[3][2] = CellKind::Poison;
  // The highest-draw heap from the loop's last case is still in this cell, so the new lawn must
  // cover it first. The pixel checked next is at 198, 150, where the lawn is black.
  DrawCell(3, 2);
  EXPECT_EQ(At(Left(3) + 38, Top(2) + 20), Lawn(Left(3) + 38, Top(2) + 20));
}

// -------------------------------------------------------- PlaceRandomItem

TEST_F(GardenTest, AFullGardenTakesThreeDrawsAndNothingElse) {
  // The garden itself is empty, so only the count can refuse the item. The scripted draws name
  // column 3, row 4 and a leaf.
  ItemCount = 60;
  script_ = {3, 4, 0};
  Hook(kAsDrawn);
  screen::Fill(kBackdrop);
  const auto before = screen::Snapshot();
  PlaceRandomItem();
  EXPECT_EQ(ranges_, (std::vector<std::uint32_t>{14, 10, 20}));
  EXPECT_EQ(ItemCount, 60);
  EXPECT_EQ(Garden[3][4], CellKind::Empty);
  EXPECT_EQ(screen::CountChanged(before), 0);
}

TEST_F(GardenTest, AnOccupiedCellIsNeverOverwritten) {
  for (CellKind kind : {CellKind::Leaf, CellKind::Herb, CellKind::Poison, CellKind::Body}) {
    Garden[13][9] = kind;
    // Well below sixty, so only the occupied cell can be the reason for refusing.
    ItemCount = 10;
    script_ = {13, 9, 4};
    ranges_.clear();
    Hook(kAsDrawn);
    screen::Fill(kBackdrop);
    const auto before = screen::Snapshot();
    PlaceRandomItem();
    EXPECT_EQ(ranges_, (std::vector<std::uint32_t>{14, 10, 20})) << "no fourth draw";
    EXPECT_EQ(Garden[13][9], kind);
    EXPECT_EQ(ItemCount, 10);
    EXPECT_EQ(screen::CountChanged(before), 0);
  }
}

// The fourth draw, out of 3, is made only once the cell is known to be free; a 0 leaves it empty.
TEST_F(GardenTest, AFreeCellStaysFreeWhenTheFourthDrawIsZero) {
  script_ = {2, 7, 0, 0};
  Hook(kAsDrawn);
  screen::Fill(kBackdrop);
  const auto before = screen::Snapshot();
  PlaceRandomItem();
  EXPECT_EQ(ranges_, (std::vector<std::uint32_t>{14, 10, 20, 3}));
  EXPECT_EQ(Garden[2][7], CellKind::Empty);
  EXPECT_EQ(ItemCount, 0);
  EXPECT_EQ(screen::CountChanged(before), 0);
}

// Of the values tried, 4 gives a herb, 7 a poison and the rest a leaf; the neighbours 3, 5, 6 and
// 8 show that each special value stands alone.
TEST_F(GardenTest, TheThirdDrawChoosesTheKind) {
  const std::pair<std::uint32_t, CellKind> kinds[] = {
      {0, CellKind::Leaf}, {3, CellKind::Leaf},   {4, CellKind::Herb}, {5, CellKind::Leaf},
      {6, CellKind::Leaf}, {7, CellKind::Poison}, {8, CellKind::Leaf}, {19, CellKind::Leaf},
  };
  for (const auto& [draw, kind] : kinds) {
    for (auto& column : Garden) column.fill(CellKind::Empty);
    // One below the limit, so this is the last item the garden still accepts.
    ItemCount = 59;
    script_ = {13, 0, draw, 2};
    ranges_.clear();
    Hook(kAsDrawn);
    screen::Fill(kBackdrop);
    const auto before = screen::Snapshot();
    PlaceRandomItem();
    EXPECT_EQ(Garden[13][0], kind) << "draw " << draw;
    EXPECT_EQ(ItemCount, 60);
    std::vector<std::uint32_t> expected = {14, 10, 20, 3};
    const auto picture = Draws(kind);
    // Placing also draws the cell, so the picture's ranges follow the four of the placement: 4 + 6
    // = 10 for a leaf.
    expected.insert(expected.end(), picture.begin(), picture.end());
    EXPECT_EQ(ranges_, expected);
    EXPECT_EQ(screen::ChangedOutside(before, Left(13), Top(0), Left(13) + 39, Top(0) + 39), 0);
    EXPECT_NE(At(Left(13), Top(0)), kBackdrop) << "the cell was drawn";
  }
}

TEST_F(GardenTest, ANewGameFillsUpToExactlySixtyItemsAroundTheCaterpillar) {
  for (std::uint64_t seed : {1u, 2u, 99u}) {
    pc::SeedRandom(seed);
    for (auto& column : Garden) column.fill(CellKind::Empty);
    Garden[5][5] = CellKind::Body;
    ItemCount = 0;
    int attempts = 0;
    // A try can fail on an occupied cell or a zero fourth draw, so sixty items take more than
    // sixty tries; the cap ends the loop should items stop landing.
    while (ItemCount < 60 && attempts < 100000) {
      PlaceRandomItem();
      ++attempts;
    }
    PlaceRandomItem();  // one more changes nothing
    int items = 0;
    for (const auto& column : Garden) {
      // Counts the cells themselves, so ItemCount is checked against what really lies in the
      // garden; the body is no item.
      for (CellKind cell : column)
        items += cell == CellKind::Leaf || cell == CellKind::Herb || cell == CellKind::Poison;
    }
    EXPECT_EQ(ItemCount, 60);
    EXPECT_EQ(items, 60);
    EXPECT_EQ(Garden[5][5], CellKind::Body);
  }
}

// ------------------------------------------------------------- screenshot

// The fence and lawn as a game paints them, and every kind of cell on it.
TEST_F(GardenTest, ScreenshotOfEveryItemKind) {
  // The pictures use random draws, so a fixed seed keeps the image the same from run to run.
  pc::SeedRandom(2024);
  SetFillStyle(8, 7);
  Bar(25, 35, 615, 465);
  SetFillStyle(9, 2);
  // The same pattern and colour DrawCell leaves set for an empty cell, starting at the first
  // cell's corner, 40, 50.
  Bar(40, 50, 600, 450);
  const CellKind row[] = {CellKind::Leaf, CellKind::Herb, CellKind::Poison, CellKind::Empty, CellKind::Body};
  for (int column = 0; column < GardenColumns; ++column) {
    for (int r = 0; r < GardenRows; ++r) {
      // Each kind in a band of rows, with a few cells of lawn between.
      CellKind kind = row[(column + r) % 3];
      // Clears one row in five of each column: column 1, row 1 gives 7 + 3 = 10 and becomes lawn,
      // while column 1, row 0 gives 7 and keeps its herb.
      if ((column * 7 + r * 3) % 5 == 0) kind = CellKind::Empty;
      Garden[static_cast<std::size_t>(column)][static_cast<std::size_t>(r)] = kind;
      DrawCell(static_cast<std::int8_t>(column), static_cast<std::int8_t>(r));
    }
  }
  VideoMode = 0x0902;
  InitPalette();
  ApplyPalette(PaletteTable, 100);
  const std::filesystem::path dir = std::filesystem::path(ZK_BINARY_DIR) / "screenshots";
  std::filesystem::create_directories(dir);
  EXPECT_TRUE(pc::SaveScreenshot((dir / "garden-items.png").string()));
}

}  // namespace
