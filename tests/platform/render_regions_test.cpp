// The picture a front end keeps from the regions the drawing operations
// record: after any sequence of drawing and colour changes (fades, the
// pause's dimming, the poison's colour change), converting only the changed
// tiles, or everything when the colours changed, gives the same picture as a
// whole render; and a change of colours alone converts no tile from the
// video memory. The headless screenshots keep theirs the same way, beside
// the window's keeper, each reading the changes at its own pace.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "frontends/headless/headless.hpp"
#include "platform/machine.hpp"
#include "platform/render.hpp"
#include "support/case_names.hpp"
#include "support/region_sequences.hpp"

namespace {

using zk_test::PrintTo;

// Where a kept picture first differs from the whole render, or "".
std::string FirstDifference(const pc::Picture& kept, const pc::Picture& whole, int look) {
  if (whole.width != kept.width || whole.height != kept.height) {
    return "size " + std::to_string(kept.width) + " x " + std::to_string(kept.height) + " at look " +
           std::to_string(look);
  }
  for (std::size_t i = 0; i < whole.pixels.size(); ++i) {
    if (whole.pixels[i] != kept.pixels[i]) {
      return "pixel (" + std::to_string(i % static_cast<std::size_t>(whole.width)) + ", " +
             std::to_string(i / static_cast<std::size_t>(whole.width)) + ") at look " + std::to_string(look);
    }
  }
  return "";
}

// A front end's two sides: the program's, which brings its indexed picture
// up to the screen, and the display's, which takes what changed now and then
// (not at every look, so changes pile up between) and converts it to RGB.
struct Keeper {
  pc::IndexedPicture indexed;
  pc::ScreenSeen seen;
  pc::VideoTiles pending;
  pc::Colours applied{};
  pc::Picture shown;
  int looks = 0, compared = 0, tilesFromMemory = 0;
  std::string firstDifference;

  void Look(bool cursorVisible) {
    const pc::VideoTiles changed = pc::UpdateIndexed(indexed, seen, cursorVisible);
    tilesFromMemory += static_cast<int>(changed.count());
    pending |= changed;
    if (++looks % 2 == 0) Show(cursorVisible);
  }
  void Show(bool cursorVisible) {
    pc::ApplyIndexed(indexed, pending, applied, shown);
    pending.reset();
    pc::Picture whole;
    pc::RenderScreen(whole, cursorVisible);
    ++compared;
    if (firstDifference.empty()) firstDifference = FirstDifference(shown, whole, looks);
  }
};

// The screenshots: taken every third look, so their changes pile up
// differently from the keeper's; the cursor in its visible phase.
struct Shots {
  int looks = 0, taken = 0;
  std::string firstDifference;
  void Look() {
    if (++looks % 3 == 0) Take();
  }
  void Take() {
    ++taken;
    const pc::Picture& shot = pc::ScreenshotPicture();
    pc::Picture whole;
    pc::RenderScreen(whole, true);
    if (firstDifference.empty()) firstDifference = FirstDifference(shot, whole, looks);
  }
};

using zk_test::RegionsCase;
using zk_test::StartGraphicsModules;
using zk_test::TitleLikeScreen;

class RegionsTest : public ::testing::TestWithParam<RegionsCase> {};

// Looks at the screen at every tick and a half (so at changing points of the
// program's work) and at its end.
TEST_P(RegionsTest, KeptPictureEqualsAWholeRender) {
  const RegionsCase& c = GetParam();
  pc::HeadlessMachine machine;
  Keeper keeper;
  Shots shots;
  bool setUp = false;
  int tilesAfterSetUp = 0;
  for (int i = 1; i < 4000; ++i) {
    machine.AtTime(i * pc::kClocksPerFastTick * 3 / 2 + 7, [&] {
      keeper.Look(false);
      shots.Look();
      if (setUp) tilesAfterSetUp = keeper.tilesFromMemory;
    });
  }
  machine.Run([&] {
    StartGraphicsModules();
    if (c.coloursOnlyAfterSetUp) {
      TitleLikeScreen();
      keeper.Look(false);
      keeper.tilesFromMemory = 0;
      setUp = true;
    }
    c.program();
    keeper.Look(false);
    keeper.Show(false);
    shots.Take();
  });
  EXPECT_EQ(keeper.firstDifference, "");
  EXPECT_EQ(shots.firstDifference, "") << "the screenshot";
  EXPECT_GE(keeper.compared, 3);
  EXPECT_GE(shots.taken, 2);
  if (c.coloursOnlyAfterSetUp) {
    EXPECT_EQ(tilesAfterSetUp, 0) << "a change of colours alone converted tiles";
  }
}

INSTANTIATE_TEST_SUITE_P(Sequences, RegionsTest, ::testing::ValuesIn(zk_test::RegionSequences()),
                         zk_test::RowNames());

// Each operation marks the tiles it drew into and few more: a game step's
// small shapes must not cost a whole screen's conversion.
struct MarkCase {
  std::string name;
  std::function<void()> draw;
  std::size_t tiles;
};

class DrawingMarksTest : public ::testing::TestWithParam<MarkCase> {};

TEST_P(DrawingMarksTest, MarksOnlyTheTilesDrawnInto) {
  const MarkCase& c = GetParam();
  pc::HeadlessMachine machine;
  std::size_t marked = 0;
  machine.Run([&] {
    StartGraphicsModules();
    pc::VideoChangeReader reader;
    pc::TakeVideoChanges(reader);
    c.draw();
    marked = pc::TakeVideoChanges(reader).count();
  });
  EXPECT_EQ(marked, c.tiles);
}

INSTANTIATE_TEST_SUITE_P(
    Operations, DrawingMarksTest,
    ::testing::Values(MarkCase{"Pixel", [] { PutPixel(17, 17, 3); }, 1},
                      MarkCase{"PixelOffScreen", [] { PutPixel(-3, 700, 3); }, 0},
                      MarkCase{"GardenCell", [] { Bar(80, 90, 119, 129); }, 12},  // 3 x 4 tiles
                      // Reaching the last pixel of one tile, or the first of the next.
                      MarkCase{"EllipseFromATilesLastPixel", [] { FillEllipse(66, 66, 19, 19); }, 16},
                      MarkCase{"EllipseToATilesFirstPixel", [] { FillEllipse(61, 61, 19, 19); }, 16},
                      MarkCase{"EllipseInOneTile", [] { FillEllipse(24, 24, 5, 5); }, 1},
                      MarkCase{"PolygonAcrossFourTiles",
                               [] {
                                 const PointType p[3] = {{10, 10}, {20, 10}, {20, 20}};
                                 FillPoly(3, p);
                               },
                               4},
                      MarkCase{"TextSize2",
                               [] {
                                 SetTextStyle(0, 0, 2);
                                 OutTextXY(0, 0, "ab");
                               },
                               2},
                      MarkCase{"ClearDevice", [] { ClearDevice(); }, 1200},
                      MarkCase{"ColoursOnly", [] { ApplyPalette(PaletteTable, 40); }, 0}),
    zk_test::RowNames());

}  // namespace
