// The picture a front end keeps from the regions the drawing operations
// record: after any sequence of drawing and colour changes (fades, the
// pause's dimming, the poison's colour change), converting only the changed
// tiles, or everything when the colours changed, gives the same picture as a
// whole render; and a change of colours alone converts no tile from the
// video memory.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "frontends/headless/headless.hpp"
#include "graphics/drawing.hpp"
#include "graphics/palette.hpp"
#include "graphics/startup.hpp"
#include "platform/machine.hpp"
#include "platform/platform.hpp"
#include "platform/render.hpp"
#include "support/case_names.hpp"
#include "timing/timer.hpp"

namespace {

using zk_test::PrintTo;

// A front end's two sides: the program's, which brings its indexed picture
// up to the screen, and the display's, which takes what changed now and then
// (not at every look, so changes pile up between) and converts it to RGB.
struct Keeper {
  pc::IndexedPicture indexed;
  // Carried from look to look, so that UpdateIndexed can tell what changed since the one before.
  pc::ScreenSeen seen;
  // Tiles changed since the last Show, which have not yet reached the RGB picture.
  pc::VideoTiles pending;
  // The colours the RGB picture was last converted with. When they differ from the current ones
  // the whole picture needs converting, whatever is pending.
  pc::Colours applied{};
  pc::Picture shown;
  int looks = 0, compared = 0, tilesFromMemory = 0;
  // Stays empty as long as the kept picture matches; later differences do not replace the first.
  std::string firstDifference;

  // Brings the indexed picture up to date at every call but converts it to RGB only at every
  // second one. A tile may thus change twice before it is shown.
  void Look(bool cursorVisible) {
    const pc::VideoTiles changed = pc::UpdateIndexed(indexed, seen, cursorVisible);
    tilesFromMemory += static_cast<int>(changed.count());
    // Added to the set, not assigned: a tile changed at an odd look has to survive until the Show
    // at the next even one.
    pending |= changed;
    if (++looks % 2 == 0) Show(cursorVisible);
  }
  // Converts what is pending, then renders the same screen from scratch and compares the two. It
  // must follow an UpdateIndexed with no drawing in between, or the whole render would be ahead of
  // the kept picture.
  void Show(bool cursorVisible) {
    pc::ApplyIndexed(indexed, pending, applied, shown);
    // Cleared only after ApplyIndexed has used the set; clearing it earlier would leave stale
    // tiles in the picture.
    pending.reset();
    pc::Picture whole;
    pc::RenderScreen(whole, cursorVisible);
    ++compared;
    // The comparison is counted and the kept picture brought up to date even after a difference;
    // only the search for another one is skipped.
    if (!firstDifference.empty()) return;
    // The sizes are compared first because the loop below indexes both pictures with the same i.
    if (whole.width != shown.width || whole.height != shown.height) {
      firstDifference = "size " + std::to_string(shown.width) + " x " + std::to_string(shown.height) +
                        " at look " + std::to_string(looks);
      return;
    }
    for (std::size_t i = 0; i < whole.pixels.size(); ++i) {
      if (whole.pixels[i] != shown.pixels[i]) {
        // Turns the index back into a position: in a picture 640 wide, i = 1285 is pixel (5, 2).
        firstDifference = "pixel (" + std::to_string(i % static_cast<std::size_t>(whole.width)) + ", " +
                          std::to_string(i / static_cast<std::size_t>(whole.width)) + ") at look " +
                          std::to_string(looks);
        return;
      }
    }
  }
};

// InitPalette comes last, since it chooses its colour map from the video mode.
void StartGraphicsModules() {
  InitTimer();
  StartGraphics();
  InitPalette();
}

// Sets level 0 before drawing, so the background and the text are in video memory but black until
// a fade brings them up. It leaves the text size at 2 for whatever is drawn next.
void TitleLikeScreen() {
  ClearDevice();
  ApplyPalette(PaletteTable, 0);
  SetFillStyle(9, 2);
  Bar(0, 0, 640, 480);
  SetTextStyle(0, 0, 7);
  SetColor(5);
  OutTextXY(90, 100, "Zirkovan");
  SetTextStyle(0, 0, 2);
}

struct RegionsCase {
  std::string name;
  // Runs inside the machine once the modules are started, and passes time by waiting, so that the
  // timed looks fall between its steps.
  std::function<void()> program;
  bool coloursOnlyAfterSetUp = false;  // after the first look, nothing but colour changes
};

class RegionsTest : public ::testing::TestWithParam<RegionsCase> {};

// Looks at the screen at every tick and a half (so at changing points of the
// program's work) and at its end.
TEST_P(RegionsTest, KeptPictureEqualsAWholeRender) {
  const RegionsCase& c = GetParam();
  pc::HeadlessMachine machine;
  Keeper keeper;
  bool setUp = false;
  int tilesAfterSetUp = 0;
  // The looks are laid out before the run starts. They come at 1.5, 3, 4.5 ticks and so on, 7
  // clocks late, so they alternate between mid-tick and just after a tick; 3999 of them reach
  // almost 6000 ticks.
  for (int i = 1; i < 4000; ++i) {
    machine.AtTime(i * pc::kClocksPerFastTick * 3 / 2 + 7, [&] {
      keeper.Look(false);
      // Only looks after the set-up count, so the title's own tiles are not held against the
      // colour changes.
      if (setUp) tilesAfterSetUp = keeper.tilesFromMemory;
    });
  }
  machine.Run([&] {
    StartGraphicsModules();
    if (c.coloursOnlyAfterSetUp) {
      TitleLikeScreen();
      // Takes up the tiles of the title before the count goes back to zero. Without this look they
      // would be counted at the first one during the fade.
      keeper.Look(false);
      keeper.tilesFromMemory = 0;
      setUp = true;
    }
    c.program();
    keeper.Look(false);
    // Look shows only at even looks, so this makes sure the final screen is compared whichever way
    // the count falls.
    keeper.Show(false);
  });
  EXPECT_EQ(keeper.firstDifference, "");
  // Guards against passing without having compared anything but the end.
  EXPECT_GE(keeper.compared, 3);
  if (c.coloursOnlyAfterSetUp) {
    EXPECT_EQ(tilesAfterSetUp, 0) << "a change of colours alone converted tiles";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, RegionsTest,
    ::testing::Values(RegionsCase{"FadeInAndOut",
                                  [] {
                                    // The set-up left the level at 0, so this is 100 steps up and
                                    // 100 down at one tick each: 200 ticks, or about 133 looks.
                                    FadeTo(PaletteTable, 100, 3);
                                    FadeTo(PaletteTable, 0, 3);
                                  },
                                  true},
                      RegionsCase{"PauseDimming",
                                  [] {
                                    FadeTo(PaletteTable, 100, 0);
                                    // Twenty-five levels down and as many up, about 50 ticks in
                                    // all.
                                    FadeTo(PaletteTable, 75, 3);
                                    FadeTo(PaletteTable, 100, 3);
                                  },
                                  true},
                      RegionsCase{"PoisonColourChange",
                                  [] {
                                    FadeTo(PaletteTable, 100, 0);
                                    // The morph changes a single entry for 63 steps of four ticks,
                                    // and the call after it jumps back in one write. The tiles
                                    // using colour 5 must follow although their pixels in memory
                                    // stay the same.
                                    MorphEntry(PaletteTable, 5, 0, 42, 20, 10);
                                    MorphEntry(PaletteTable, 5, 63, 28, 35, 0);
                                  },
                                  true},
                      RegionsCase{"TitleDrawnInTheDarkFadedInMenuMoves",
                                  [] {
                                    // Draws the title within the program itself, so here both
                                    // tiles and colours change while the looks are running.
                                    TitleLikeScreen();
                                    FadeTo(PaletteTable, 100, 3);
                                    for (int selection = 0; selection < 4; ++selection) {
                                      SetFillStyle(9, 2);
                                      // Repaints the whole list and then the bar of the chosen
                                      // row, so the old highlight disappears. For selection 2 the
                                      // bar runs from y = 290 to 320.
                                      Bar(200, 230, 390, 400);
                                      SetFillStyle(9, 10);
                                      Bar(200, static_cast<std::int16_t>(230 + 30 * selection), 390,
                                          static_cast<std::int16_t>(260 + 30 * selection));
                                      // Lets time pass, so that looks fall between one selection
                                      // and the next.
                                      StartTimer();
                                      WaitTimer(30);
                                    }
                                    FadeTo(PaletteTable, 0, 3);
                                  }},
                      RegionsCase{"GameLikeStepsWithShapes",
                                  [] {
                                    ApplyPalette(PaletteTable, 100);
                                    SetFillStyle(8, 7);
                                    Bar(35, 45, 604, 454);
                                    for (int step = 0; step < 12; ++step) {
                                      // The shapes move 40 pixels a step, from x = 60 to x = 500,
                                      // without being erased, and so touch new tiles each time.
                                      // The score text is drawn again in the same place.
                                      const auto x = static_cast<std::int16_t>(60 + 40 * step);
                                      SetFillStyle(1, 5);
                                      SetColor(0);
                                      FillEllipse(x, 100, 19, 19);
                                      const PointType leaf[4] = {{x, 150},
                                                                 {static_cast<std::int16_t>(x + 15), 170},
                                                                 {x, 189},
                                                                 {static_cast<std::int16_t>(x - 15), 170}};
                                      SetFillStyle(1, 2);
                                      FillPoly(4, leaf);
                                      PutPixel(x, 200, 14);
                                      SetColor(7);
                                      OutTextXY(405, 10, "Score:");
                                      StartTimer();
                                      WaitTimer(220);
                                    }
                                  }},
                      RegionsCase{"ShapesAtAndBeyondTheEdges",
                                  [] {
                                    ApplyPalette(PaletteTable, 100);
                                    PutPixel(0, 0, 15);
                                    PutPixel(639, 479, 14);
                                    PutPixel(-1, 5, 13);
                                    StartTimer();
                                    WaitTimer(10);
                                    SetFillStyle(1, 12);
                                    Bar(630, 470, 700, 500);  // corners beyond the screen
                                    Bar(20, 30, 5, 10);       // corners in the other order
                                    SetColor(11);
                                    // Reaches from x = -35 to 25, so only its right part is on the
                                    // screen.
                                    FillEllipse(-5, 240, 30, 20);
                                    // Spans 47 to 85 both ways. Pixel 47 is the last of its
                                    // 16-pixel tile, so marking that begins one pixel late would
                                    // leave a stale edge in the kept picture.
                                    FillEllipse(66, 66, 19, 19);
                                    SetFillStyle(1, 9);
                                    // Its lower edge is at y = 80, the first row of a tile, which
                                    // tests the far end of the marked area in the same way.
                                    FillEllipse(261, 61, 19, 19);
                                    FillEllipse(635, 3, 40, 40);
                                    const PointType beyond[3] = {{600, 400}, {700, 460}, {560, 520}};
                                    FillPoly(3, beyond);
                                    StartTimer();
                                    WaitTimer(10);
                                    SetTextStyle(0, 0, 6);
                                    OutTextXY(600, 440, "88");  // runs off the right and the bottom
                                    OutTextXY(-20, -10, "7");
                                    StartTimer();
                                    WaitTimer(10);
                                    // Wipes everything drawn so far, so a tile left unmarked would
                                    // keep an old shape.
                                    ClearDevice();
                                  }},
                      RegionsCase{"TextScreenThenGraphics",
                                  [] {
                                    CloseGraph();  // back to the text screen
                                    std::uint8_t* text = pc::TextScreenMemory();
                                    for (int i = 0; i < 400; ++i) {
                                      // A text cell is two bytes, the character and then its
                                      // attribute. The attribute runs from 1 to 127, so it is
                                      // never 0 and its top bit stays clear.
                                      text[i * 2] = static_cast<std::uint8_t>('A' + i % 26);
                                      text[i * 2 + 1] = static_cast<std::uint8_t>(i % 127 + 1);
                                      // Pauses after every 50 cells, so that looks meet a
                                      // half-filled text screen.
                                      if (i % 50 == 0) {
                                        StartTimer();
                                        WaitTimer(6);
                                      }
                                    }
                                    // Goes back to graphics in mid-run, so the kept state has to
                                    // survive two changes of video mode; Show compares the picture
                                    // sizes for this.
                                    StartGraphics();
                                    SetFillStyle(1, 3);
                                    Bar(100, 100, 200, 200);
                                    FadeTo(PaletteTable, 50, 3);
                                  }}),
    zk_test::RowNames());

// Each operation marks the tiles it drew into and few more: a game step's
// small shapes must not cost a whole screen's conversion.
struct MarkCase {
  std::string name;
  std::function<void()> draw;
  // The exact count, out of 1200 tiles of 16 x 16 pixels on a 640 x 480 screen. Too few would
  // leave stale pixels, too many would cost needless conversion.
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
    // Takes away whatever start-up marked, so the second call returns the marks of draw alone.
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
                                 // The corners lie in tiles 0 and 1 both ways. No pixel of the
                                 // triangle is in the lower left tile, yet it counts: the marks
                                 // follow the box round the corners.
                                 const PointType p[3] = {{10, 10}, {20, 10}, {20, 20}};
                                 FillPoly(3, p);
                               },
                               4},
                      MarkCase{"TextSize2",
                               [] {
                                 SetTextStyle(0, 0, 2);
                                 // Two characters of 8 x 8 pixels doubled to 16 x 16, each filling
                                 // exactly one tile.
                                 OutTextXY(0, 0, "ab");
                               },
                               2},
                      MarkCase{"ClearDevice", [] { ClearDevice(); }, 1200},
                      MarkCase{"ColoursOnly", [] { ApplyPalette(PaletteTable, 40); }, 0}),
    zk_test::RowNames());

}  // namespace
