/*
 * Draws with the graphics calls on a headless machine and reads the screen back pixel by pixel to
 * compare it with what the arguments should give. Tests of mode changes build their own
 * HeadlessMachine and call the library inside Run, while tests on GraphicsTest draw at once
 * without calling InitGraph themselves. The usual path is to fill the screen with kBackdrop, set
 * style and colour, draw, and compare: bars and text against a formula for each pixel, ellipses
 * and polygons through CheckShape. Styles and colours stay set between calls, so they have to be
 * chosen before the drawing call they are meant for.
 */
#include "program/graphics/drawing.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <set>
#include <vector>

#include "frontends/headless/headless.hpp"
#include "platform/machine.hpp"
#include "platform/platform.hpp"
#include "program/graphics/screen_fixture.hpp"
#include "support/case_names.hpp"

namespace {

using screen::At;
using screen::GraphicsTest;
using screen::kH;
using screen::kW;
using zk_test::PrintTo;

constexpr std::uint8_t kBackdrop = 13;  // a colour no fill or outline here uses

// ------------------------------------------------------------ mode changes

struct StartCase {
  // One start attempt. The outcome of RegisterDriver and the outcome of InitGraph are kept apart
  // because they can differ: in the NoVgaMode row the driver registers, yet InitGraph reports
  // grInvalidMode.
  const char* name;
  pc::HeadlessDisplay display;
  int driver, mode;
  bool registers;
  int result;
};

class StartGraphicsTest : public ::testing::TestWithParam<StartCase> {};

TEST_P(StartGraphicsTest, RegistersAndEntersTheModeOrReportsWhyNot) {
  const StartCase& c = GetParam();
  pc::HeadlessConfig config;
  config.display = c.display;
  pc::HeadlessMachine machine(config);
  machine.Run([&] {
    // InitGraph is called below even when registration was refused, since that is how the
    // NoGraphics row gets its grNotDetected.
    EXPECT_EQ(RegisterDriver(VgaDriver) >= 0, c.registers);
    // Local copies, so that the checks after the call can compare them with the row and show that
    // InitGraph leaves both unchanged, on success and on failure alike.
    int driver = c.driver;
    int mode = c.mode;
    InitGraph(driver, mode, PString());
    EXPECT_EQ(GraphResult(), c.result);
    EXPECT_EQ(GraphResult(), grOk) << "reading the result resets it";
    EXPECT_EQ(driver, c.driver);
    EXPECT_EQ(mode, c.mode);
    // A failed start must leave the machine in the text mode; no row accepts a half-entered
    // graphics mode.
    EXPECT_EQ(pc::CurrentVideoMode(), c.result == grOk ? pc::kBiosVgaMode : pc::kBiosTextMode);
  });
}

// OtherDriver and OtherMode run on the full Vga display and differ from the Vga row in one
// argument each, so nothing but that argument can cause their grInvalidMode.
INSTANTIATE_TEST_SUITE_P(Displays, StartGraphicsTest,
                         ::testing::Values(StartCase{.name = "Vga",
                                                     .display = pc::HeadlessDisplay::Vga,
                                                     .driver = VGA,
                                                     .mode = VGAHi,
                                                     .registers = true,
                                                     .result = grOk},
                                           StartCase{.name = "NoGraphics",
                                                     .display = pc::HeadlessDisplay::NoGraphics,
                                                     .driver = VGA,
                                                     .mode = VGAHi,
                                                     .registers = false,
                                                     .result = grNotDetected},
                                           StartCase{.name = "NoVgaMode",
                                                     .display = pc::HeadlessDisplay::NoVgaMode,
                                                     .driver = VGA,
                                                     .mode = VGAHi,
                                                     .registers = true,
                                                     .result = grInvalidMode},
                                           StartCase{.name = "OtherDriver",
                                                     .display = pc::HeadlessDisplay::Vga,
                                                     .driver = 3,
                                                     .mode = VGAHi,
                                                     .registers = true,
                                                     .result = grInvalidMode},
                                           StartCase{.name = "OtherMode",
                                                     .display = pc::HeadlessDisplay::Vga,
                                                     .driver = VGA,
                                                     .mode = 0,
                                                     .registers = true,
                                                     .result = grInvalidMode}),
                         zk_test::RowNames{});

TEST(Driver, AForeignImageIsRefused) {
  pc::HeadlessMachine machine;
  machine.Run([&] {
    // The initializer sets two bytes and the language fills the other 30 with zero, so the image
    // has a fixed content and a readable length.
    const std::uint8_t foreign[32] = {'p', 'k'};
    EXPECT_LT(RegisterDriver(foreign), 0);
    EXPECT_LT(RegisterDriver(nullptr), 0);
    // Registered last on purpose: two refusals before it must not keep the real driver from
    // getting number 0.
    EXPECT_EQ(RegisterDriver(VgaDriver), 0);
  });
}

TEST(Mode, InitGraphResetsTheStateAndCloseGraphRestoresTheTextMode) {
  pc::HeadlessMachine machine;
  machine.Run([&] {
    int driver = VGA;
    int mode = VGAHi;
    InitGraph(driver, mode, PString());
    // The colour, fill and text size set here all differ from the values expected after the second
    // start (15, pattern 1 in 15, size 1). Otherwise the checks would pass without any reset.
    SetColor(3);
    SetFillStyle(9, 2);
    SetTextStyle(0, 0, 7);
    Bar(0, 0, 10, 10);
    // A second start keeps the text mode as the one to return to.
    InitGraph(driver, mode, PString());
    EXPECT_EQ(GraphResult(), grOk);
    EXPECT_EQ(GetColor(), 15);
    EXPECT_EQ(GetFillPattern(), 1);
    EXPECT_EQ(GetFillColor(), 15);
    EXPECT_EQ(GetTextSize(), 1);
    EXPECT_EQ(At(5, 5), 0) << "entering the mode clears the screen";
    // One CloseGraph has to undo both starts.
    CloseGraph();
    EXPECT_EQ(pc::CurrentVideoMode(), pc::kBiosTextMode);
  });
}

TEST_F(GraphicsTest, ClearDevicePaintsEveryPixelBlack) {
  // Without a colour other than 0 on the screen first, the check could not tell a cleared screen
  // from one that was black already.
  screen::Fill(kBackdrop);
  ClearDevice();
  const auto pixels = screen::Snapshot();
  EXPECT_TRUE(std::all_of(pixels.begin(), pixels.end(), [](std::uint8_t p) { return p == 0; }));
}

// ----------------------------------------------------------- fill patterns

struct PatternCase {
  // A fill pattern as an 8 by 8 tile. rows[y % 8] is the row for screen line y, and bit 0x80 is
  // its leftmost column, so 0x42 sets columns 1 and 6.
  std::uint8_t pattern;
  std::array<std::uint8_t, 8> rows;
  std::string Name() const { return "Pattern" + std::to_string(pattern); }
};

class PatternTest : public GraphicsTest, public ::testing::WithParamInterface<PatternCase> {};

// Bars at odd places still take the pattern from the screen position, set
// bits in the fill colour and clear bits in colour 0, corners included.
TEST_P(PatternTest, BarsAreFilledWithThePatternAnchoredToTheScreen) {
  const PatternCase& c = GetParam();
  // Corners are inclusive. The first and third bars start and end inside tiles, the second is
  // exactly one tile, and the last is 9 by 9 pixels in the bottom right corner of the screen,
  // starting in column 7 of a tile (631 % 8 = 7).
  const std::array<std::array<int, 4>, 4> bars = {
      {{3, 5, 20, 17}, {0, 0, 7, 7}, {101, 63, 139, 98}, {631, 471, 639, 479}}};
  for (const auto& b : bars) {
    screen::Fill(kBackdrop);
    SetFillStyle(c.pattern, 6);
    Bar(static_cast<std::int16_t>(b[0]), static_cast<std::int16_t>(b[1]), static_cast<std::int16_t>(b[2]),
        static_cast<std::int16_t>(b[3]));
    // Mismatches are counted and checked once per bar, as an expectation for each pixel could
    // report up to 640 * 480 = 307200 failures.
    int wrong = 0;
    for (int y = 0; y < kH; ++y) {
      for (int x = 0; x < kW; ++x) {
        const bool inside = x >= b[0] && x <= b[2] && y >= b[1] && y <= b[3];
        // The column comes from the screen x, not from the distance to the bar's left side. For
        // pattern 9 and the bar at (3, 5), row 5 is 0x33: x = 3 tests 0x10, which is set, and x =
        // 4 tests 0x08, which is clear.
        const bool set = c.rows[static_cast<std::size_t>(y % 8)] & (0x80 >> (x % 8));
        // A clear bit inside the bar expects 0 and not kBackdrop: the pattern is opaque and paints
        // over what was there.
        const std::uint8_t expected = !inside ? kBackdrop : set ? 6 : 0;
        if (At(x, y) != expected) ++wrong;
      }
    }
    EXPECT_EQ(wrong, 0) << "bar " << b[0] << "," << b[1] << " - " << b[2] << "," << b[3];
  }
}

INSTANTIATE_TEST_SUITE_P(
    Patterns, PatternTest,
    ::testing::Values(PatternCase{.pattern = 1, .rows = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
                      PatternCase{.pattern = 8, .rows = {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81}},
                      PatternCase{.pattern = 9, .rows = {0xCC, 0x33, 0xCC, 0x33, 0xCC, 0x33, 0xCC, 0x33}}),
    zk_test::RowNames{});

// Positions worked out by hand, as a check that does not depend on the tile formula used in
// PatternTest. Row 0 of pattern 8 is 0x81, so columns 0 and 7 are set and column 1 is clear.
TEST_F(GraphicsTest, PatternSpotChecks) {
  SetFillStyle(8, 7);
  Bar(0, 0, 639, 479);
  EXPECT_EQ(At(0, 0), 7);
  EXPECT_EQ(At(1, 0), 0);
  EXPECT_EQ(At(7, 0), 7);
  EXPECT_EQ(At(1, 1), 7);
  EXPECT_EQ(At(3, 3), 7);
  EXPECT_EQ(At(2, 3), 0);
  EXPECT_EQ(At(11, 12), 7);  // (3, 4) of the next tile
  // This bar goes over the first one without a new Fill, so the pixel two lines above it must
  // still show colour 7. Its corner (40, 50) is column 0, row 2 of a tile, since 40 % 8 = 0 and 50
  // % 8 = 2.
  SetFillStyle(9, 2);
  Bar(40, 50, 600, 450);
  EXPECT_EQ(At(40, 48), 7);  // outside the bar, still the cross-hatch
  EXPECT_EQ(At(40, 50), 2);  // row 2 is 0xCC
  EXPECT_EQ(At(41, 50), 2);
  EXPECT_EQ(At(42, 50), 0);
  EXPECT_EQ(At(44, 50), 2);
  EXPECT_EQ(At(40, 51), 0);  // row 3 is 0x33
  EXPECT_EQ(At(42, 51), 2);
  EXPECT_EQ(At(44, 51), 0);
  EXPECT_EQ(At(600, 450), 2);  // row 2 again, column 0
}

// --------------------------------------------------------------- clipping

struct BarCase {
  const char* name;
  // Two opposite corners in either order, both belonging to the bar. They are held as int and
  // narrowed at the call, so the expected rectangle is worked out without 16-bit overflow.
  int x1, y1, x2, y2;
};

class BarClipTest : public GraphicsTest, public ::testing::WithParamInterface<BarCase> {};

TEST_P(BarClipTest, PaintsExactlyTheRectangleOnTheScreen) {
  const BarCase& c = GetParam();
  screen::Fill(kBackdrop);
  // Pattern 1 has all its bits set, so each pixel inside must be 4 and the result depends on
  // clipping alone.
  SetFillStyle(1, 4);
  Bar(static_cast<std::int16_t>(c.x1), static_cast<std::int16_t>(c.y1), static_cast<std::int16_t>(c.x2),
      static_cast<std::int16_t>(c.y2));
  // Puts the corners in order: (30, 40) and (20, 10) become columns 20 to 30 and rows 10 to 40.
  // The rectangle is not clipped here, because the loops below visit screen pixels and nothing
  // else. From -5 to 3 they therefore expect columns 0 to 3.
  const int left = std::min(c.x1, c.x2), right = std::max(c.x1, c.x2);
  const int top = std::min(c.y1, c.y2), bottom = std::max(c.y1, c.y2);
  int wrong = 0;
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      const bool inside = x >= left && x <= right && y >= top && y <= bottom;
      if (At(x, y) != (inside ? 4 : kBackdrop)) ++wrong;
    }
  }
  EXPECT_EQ(wrong, 0);
}

// Covers each screen edge crossed by a bar, and bars wholly outside, which must paint nothing.
// Several sit on the limit: x = 640 and y = 480 are the first places off the screen, and -1 is the
// last before it. WholeCoordinateRange is 32767 + 32768 + 1 = 65536 pixels wide, one more than an
// unsigned 16-bit number holds.
INSTANTIATE_TEST_SUITE_P(
    Bars, BarClipTest,
    ::testing::Values(
        BarCase{.name = "WholeScreenAndOne", .x1 = 0, .y1 = 0, .x2 = 640, .y2 = 480},
        BarCase{.name = "OnePixel", .x1 = 10, .y1 = 10, .x2 = 10, .y2 = 10},
        BarCase{.name = "Small", .x1 = 5, .y1 = 6, .x2 = 7, .y2 = 8},
        BarCase{.name = "CornersTheOtherWayRound", .x1 = 30, .y1 = 40, .x2 = 20, .y2 = 10},
        BarCase{.name = "OverTheLeftEdge", .x1 = -5, .y1 = 100, .x2 = 3, .y2 = 120},
        BarCase{.name = "OverTheTopEdge", .x1 = 600, .y1 = -9, .x2 = 620, .y2 = 2},
        BarCase{.name = "OverTheRightEdge", .x1 = 630, .y1 = 200, .x2 = 700, .y2 = 210},
        BarCase{.name = "OverTheBottomEdge", .x1 = 300, .y1 = 470, .x2 = 310, .y2 = 999},
        BarCase{.name = "WholeCoordinateRange", .x1 = -32768, .y1 = -32768, .x2 = 32767, .y2 = 32767},
        BarCase{.name = "RightOfTheScreen", .x1 = 640, .y1 = 0, .x2 = 700, .y2 = 479},
        BarCase{.name = "BelowTheScreen", .x1 = 0, .y1 = 480, .x2 = 639, .y2 = 500},
        BarCase{.name = "AboveAndLeft", .x1 = -20, .y1 = -20, .x2 = -1, .y2 = -1},
        BarCase{.name = "FarLeftColumn", .x1 = -32768, .y1 = 0, .x2 = -32768, .y2 = 479}),
    zk_test::RowNames{});

// ----------------------------------------------------------------- shapes

// The pixels of the shape are those that are not the backdrop. Each of them
// with a neighbour outside the shape must be in the outline colour and all
// the others in the fill: a fill pixel touching the outside would be a gap.
struct ShapeCheck {
  int outlineOnEdge = 0, fillOnEdge = 0, interiorNotFill = 0, pixels = 0;
  // The limits start inside out, so the first pixel found sets all four. If nothing was drawn they
  // stay at kW, -1, kH and -1 and match no expected box.
  int left = kW, right = -1, top = kH, bottom = -1;
};

// Scans the whole screen once and sorts the pixels of the shape into the counters. fillAt gives
// the fill colour expected at a position, so that patterned and solid fills share this check.
// Neither outline nor fill may use kBackdrop, or those pixels would count as outside.
template <typename FillAt>
ShapeCheck CheckShape(std::uint8_t outline, FillAt fillAt) {
  ShapeCheck s;
  // The bounds are tested before At, so asking for a neighbour beyond the screen never reads a
  // pixel there. Such a neighbour counts as outside, which makes shape pixels along the screen
  // border edge pixels.
  auto in = [](int x, int y) { return x >= 0 && x < kW && y >= 0 && y < kH && At(x, y) != kBackdrop; };
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      if (!in(x, y)) continue;
      ++s.pixels;
      s.left = std::min(s.left, x);
      s.right = std::max(s.right, x);
      s.top = std::min(s.top, y);
      s.bottom = std::max(s.bottom, y);
      // Diagonal neighbours are left out. An outline that steps diagonally from pixel to pixel is
      // therefore closed, as it still separates the fill from the outside on all four sides.
      const bool edge = !in(x - 1, y) || !in(x + 1, y) || !in(x, y - 1) || !in(x, y + 1);
      if (edge) {
        if (At(x, y) == outline) {
          ++s.outlineOnEdge;
        } else {
          ++s.fillOnEdge;
        }
      } else if (At(x, y) != outline && At(x, y) != fillAt(x, y)) {
        // An inner pixel in the outline colour is accepted and not counted, because in narrow or
        // stepped places an outline pixel can have the shape on all four sides.
        ++s.interiorNotFill;
      }
    }
  }
  return s;
}

struct EllipseCase {
  // Centre and radii. The expected box includes the centre, so it is 2 * rx + 1 pixels wide: x =
  // 100 with rx = 18 spans 82 to 118.
  int x, y, rx, ry;
  std::string Name() const {
    return "At" + std::to_string(x) + "x" + std::to_string(y) + "Radii" + std::to_string(rx) + "x" +
           std::to_string(ry);
  }
};

class EllipseTest : public GraphicsTest, public ::testing::WithParamInterface<EllipseCase> {};

TEST_P(EllipseTest, IsFilledWithinAClosedOutlineOfItsRadii) {
  const EllipseCase& c = GetParam();
  screen::Fill(kBackdrop);
  // The 9 here is a pattern number, while the 9 given to SetColor is a colour. Fill colours 2 and
  // 0, outline 9 and the backdrop all differ, so CheckShape can tell them apart.
  SetFillStyle(9, 2);
  SetColor(9);
  FillEllipse(static_cast<std::int16_t>(c.x), static_cast<std::int16_t>(c.y),
              static_cast<std::uint16_t>(c.rx), static_cast<std::uint16_t>(c.ry));
  // The lambda spells out pattern 9 anchored to the screen: 0xCC on even lines, 0x33 on odd ones,
  // with clear bits painted 0.
  const ShapeCheck s =
      CheckShape(9, [](int x, int y) { return (((y % 2) == 0 ? 0xCC : 0x33) & (0x80 >> (x % 8))) ? 2 : 0; });
  EXPECT_EQ(s.fillOnEdge, 0);
  // Keeps the zero counts around it from passing when nothing was drawn.
  EXPECT_GT(s.outlineOnEdge, 0);
  EXPECT_EQ(s.interiorNotFill, 0);
  EXPECT_EQ(s.left, c.x - c.rx);
  EXPECT_EQ(s.right, c.x + c.rx);
  EXPECT_EQ(s.top, c.y - c.ry);
  EXPECT_EQ(s.bottom, c.y + c.ry);
  // The box alone says that some pixel reaches each limit; these four say that it happens on the
  // axes, in the outline colour.
  EXPECT_EQ(At(c.x - c.rx, c.y), 9);
  EXPECT_EQ(At(c.x + c.rx, c.y), 9);
  EXPECT_EQ(At(c.x, c.y - c.ry), 9);
  EXPECT_EQ(At(c.x, c.y + c.ry), 9);
  // Mirror images across both axes.
  int asymmetric = 0;
  // Compares which pixels belong to the shape and not their colours, because the fill pattern
  // follows the screen and is not mirrored about the centre. At is called over the whole box
  // without a bounds test, so a new row must keep its ellipse fully on the screen.
  for (int dy = -c.ry; dy <= c.ry; ++dy) {
    for (int dx = -c.rx; dx <= c.rx; ++dx) {
      const bool a = At(c.x + dx, c.y + dy) != kBackdrop;
      if (a != (At(c.x - dx, c.y + dy) != kBackdrop) || a != (At(c.x + dx, c.y - dy) != kBackdrop))
        ++asymmetric;
    }
  }
  EXPECT_EQ(asymmetric, 0);
}

// A zero radius still draws: 0 by 0 is one pixel, and 7 by 0 is a line of 15 pixels. These shapes
// have no interior, so all of their pixels count as edge and must be in the outline colour.
INSTANTIATE_TEST_SUITE_P(Ellipses, EllipseTest,
                         ::testing::Values(EllipseCase{.x = 100, .y = 100, .rx = 18, .ry = 9},
                                           EllipseCase{.x = 60, .y = 60, .rx = 5, .ry = 2},
                                           EllipseCase{.x = 320, .y = 240, .rx = 200, .ry = 150},
                                           EllipseCase{.x = 50, .y = 50, .rx = 1, .ry = 1},
                                           EllipseCase{.x = 200, .y = 200, .rx = 3, .ry = 30},
                                           EllipseCase{.x = 200, .y = 200, .rx = 0, .ry = 0},
                                           EllipseCase{.x = 200, .y = 200, .rx = 7, .ry = 0},
                                           EllipseCase{.x = 200, .y = 200, .rx = 0, .ry = 7}),
                         zk_test::RowNames{});

TEST_F(GraphicsTest, EllipseFillIsTheFillStyleAndOutlineTheDrawingColour) {
  screen::Fill(kBackdrop);
  SetFillStyle(1, 15);
  SetColor(7);
  FillEllipse(300, 200, 5, 2);
  // Along the axis the fill runs up to x = 304, the outline stands at 300 + 5 = 305 and the
  // backdrop begins at 306. Upwards the outline is at 200 - 2 = 198.
  EXPECT_EQ(At(300, 200), 15);
  EXPECT_EQ(At(304, 200), 15);
  EXPECT_EQ(At(305, 200), 7);
  EXPECT_EQ(At(300, 198), 7);
  EXPECT_EQ(At(306, 200), kBackdrop);
}

struct PolyCase {
  const char* name;
  // Vertices in drawing order, with the first not repeated at the end, as FillPoly closes the
  // shape itself. They must lie on the screen, because the test reads the pixel at each one.
  std::vector<PointType> points;
};

class PolyTest : public GraphicsTest, public ::testing::WithParamInterface<PolyCase> {};

TEST_P(PolyTest, IsFilledWithinItsOutlineAndBoundingBox) {
  const PolyCase& c = GetParam();
  screen::Fill(kBackdrop);
  SetFillStyle(1, 15);
  SetColor(10);
  FillPoly(static_cast<std::uint16_t>(c.points.size()), c.points.data());
  const ShapeCheck s = CheckShape(10, [](int, int) { return 15; });
  EXPECT_EQ(s.fillOnEdge, 0);
  EXPECT_EQ(s.interiorNotFill, 0);
  // The box of the vertices must equal the box of the drawn pixels, so neither fill nor outline
  // may pass the outermost points.
  int left = kW, right = -1, top = kH, bottom = -1;
  for (const PointType& p : c.points) {
    EXPECT_EQ(At(p.x, p.y), 10) << "vertex " << p.x << "," << p.y;
    // The explicit int gives std::min one type for both arguments, whatever integer type the point
    // coordinates have.
    left = std::min<int>(left, p.x);
    right = std::max<int>(right, p.x);
    top = std::min<int>(top, p.y);
    bottom = std::max<int>(bottom, p.y);
  }
  EXPECT_EQ(s.left, left);
  EXPECT_EQ(s.right, right);
  EXPECT_EQ(s.top, top);
  EXPECT_EQ(s.bottom, bottom);
}

// Concave has its vertex (150, 130) pushed in from the right side. Filling straight across that
// notch would put fill pixels next to the backdrop, which fillOnEdge counts. Thin is three lines
// high, so much of it is outline with hardly any room for fill.
INSTANTIATE_TEST_SUITE_P(
    Polygons, PolyTest,
    ::testing::Values(PolyCase{"Blade", {{58, 51}, {48, 75}, {68, 75}}},
                      PolyCase{"Leaf", {{60, 87}, {60, 83}, {41, 69}}},
                      PolyCase{"Heap", {{60, 57}, {79, 83}, {59, 89}, {41, 83}}},
                      PolyCase{"Large", {{10, 10}, {600, 40}, {300, 470}}},
                      PolyCase{"Concave", {{100, 100}, {200, 100}, {150, 130}, {200, 200}, {100, 200}}},
                      PolyCase{"Thin", {{100, 100}, {300, 101}, {100, 102}}}),
    zk_test::RowNames{});

TEST_F(GraphicsTest, PolygonEdgesAreBresenhamLinesClosedBackToTheFirstPoint) {
  screen::Fill(kBackdrop);
  SetColor(10);
  // Two points: the edge there and the closing edge back.
  const PointType line[] = {{0, 0}, {10, 4}};
  FillPoly(2, line);
  // The line rises 4 in 10, so y is 0.4 * x rounded: x = 2 gives 0.8 and y = 1, x = 6 gives 2.4
  // and y = 2. No x lands on a half, so the edge back to the start covers the same pixels.
  const std::set<std::pair<int, int>> expected = {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2},
                                                  {6, 2}, {7, 3}, {8, 3}, {9, 4}, {10, 4}};
  std::set<std::pair<int, int>> drawn;
  for (int y = 0; y < 10; ++y) {
    for (int x = 0; x < 20; ++x) {
      if (At(x, y) != kBackdrop) {
        EXPECT_EQ(At(x, y), 10);
        drawn.insert({x, y});
      }
    }
  }
  EXPECT_EQ(drawn, expected);
  // The closing edge of a triangle: from (300, 150) back to (200, 150).
  const PointType triangle[] = {{200, 150}, {250, 100}, {300, 150}};
  SetFillStyle(1, 15);
  FillPoly(3, triangle);
  for (int x = 200; x <= 300; ++x) EXPECT_EQ(At(x, 150), 10) << x;
  EXPECT_EQ(At(250, 130), 15);
}

TEST_F(GraphicsTest, PutPixelSetsOnePixelAndIgnoresPlacesOffTheScreen) {
  screen::Fill(kBackdrop);
  PutPixel(639, 479, 4);
  // 0x1C is 28, and its low four bits are 12.
  PutPixel(0, 0, 0x1C);  // only the four colour planes
  EXPECT_EQ(At(639, 479), 4);
  EXPECT_EQ(At(0, 0), 12);
  // Taken after the two valid pixels, so that what follows is compared with a screen already
  // holding them.
  const auto before = screen::Snapshot();
  // (640, 0) is there because, with lines stored one after another, an unchecked x would land on
  // (0, 1). Colour 1 is nowhere on the screen at this point, so a stray write would show as a
  // change.
  for (auto [x, y] : std::vector<std::pair<int, int>>{
           {-1, 0}, {640, 0}, {0, -1}, {0, 480}, {-32768, -32768}, {32767, 32767}, {640, 479}}) {
    PutPixel(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), 1);
  }
  EXPECT_EQ(screen::CountChanged(before), 0);
}

// ------------------------------------------------------------------- text

class TextSizeTest : public GraphicsTest, public ::testing::WithParamInterface<int> {};

TEST_P(TextSizeTest, EachSetBitIsASizeBySizeBlockAndTheRestIsUntouched) {
  const int size = GetParam();
  screen::Fill(kBackdrop);
  SetTextStyle(0, 0, static_cast<std::uint16_t>(size));
  SetColor(4);
  // Neither coordinate is a multiple of 8, so glyphs have to be shifted within the screen's bytes.
  const int x = 17, y = 23;
  OutTextXY(x, y, "Zi");
  const char text[] = "Zi";
  int wrong = 0;
  for (int py = 0; py < kH; ++py) {
    for (int px = 0; px < kW; ++px) {
      std::uint8_t expected = kBackdrop;
      const int dx = px - x, dy = py - y;
      if (dx >= 0 && dx < 16 * size && dy >= 0 && dy < 8 * size) {
        // Works back from a screen pixel to the font. At size 6 a character is 48 wide, so dx = 50
        // is character 1, column (50 % 48) / 6 = 0, and dy = 13 is glyph row 2. The box test above
        // keeps the index at 0 or 1.
        const std::uint8_t* glyph = Glyph8x8(static_cast<std::uint8_t>(text[dx / (8 * size)]));
        const int column = (dx % (8 * size)) / size;
        // A clear bit leaves the expected colour at kBackdrop: text is drawn without a background,
        // unlike the patterned bars.
        if (glyph[dy / size] & (0x80 >> column)) expected = 4;
      }
      if (At(px, py) != expected) ++wrong;
    }
  }
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(TextWidth("Zi"), 16 * size);
  EXPECT_EQ(TextHeight("Zi"), 8 * size);
}

INSTANTIATE_TEST_SUITE_P(Sizes, TextSizeTest, ::testing::Values(1, 2, 6, 7), zk_test::NumberNames{"Size"});

TEST_F(GraphicsTest, TextMeasuresAreEightPixelsTimesSize) {
  for (const std::uint16_t size : std::array<std::uint16_t, 4>{1, 2, 6, 7}) {
    SetTextStyle(0, 0, size);
    EXPECT_EQ(GetTextSize(), size);
    // An empty string has no width but keeps the height of a line, as the height depends on the
    // size alone.
    EXPECT_EQ(TextWidth(""), 0);
    EXPECT_EQ(TextWidth("12345"), 40 * size);
    // Widths are not limited to the screen: at size 7 this is 8 * 7 * 255 = 14280.
    EXPECT_EQ(TextWidth(PString(std::string(255, 'x'))), 8 * size * 255);
    EXPECT_EQ(TextHeight(""), 8 * size);
    EXPECT_EQ(TextHeight("Zirkovan"), 8 * size);
  }
}

TEST(Font, EveryPrintableGlyphIsDrawnDistinctAndOtherCodesShowAPlaceholder) {
  // Copies the eight rows into a vector, so that glyphs compare by content and not by address.
  auto bits = [](std::uint8_t code) {
    const std::uint8_t* g = Glyph8x8(code);
    return std::vector<std::uint8_t>(g, g + 8);
  };
  const std::vector<std::uint8_t> blank(8, 0);
  EXPECT_EQ(bits(' '), blank);
  std::set<std::vector<std::uint8_t>> seen;
  for (int code = 33; code <= 126; ++code) {
    EXPECT_NE(bits(static_cast<std::uint8_t>(code)), blank) << code;
    // insert reports false in second when an equal glyph is already in the set, which is how a
    // repeat is found.
    EXPECT_TRUE(seen.insert(bits(static_cast<std::uint8_t>(code))).second) << "glyph " << code << " repeats";
  }
  const auto placeholder = bits(0);
  EXPECT_NE(placeholder, blank);
  EXPECT_EQ(seen.count(placeholder), 0u);
  // Includes 31 and 127, the codes just outside the range from space to 126, so a limit that is
  // off by one would show.
  for (int code : {1, 31, 127, 128, 200, 255}) EXPECT_EQ(bits(static_cast<std::uint8_t>(code)), placeholder);
}

// -------------------------------------------------- arguments at the limits

// Draws whatever the arguments and touches nothing outside the part of the
// screen the shape could cover.
TEST_F(GraphicsTest, ExtremeArgumentsStayOnTheScreen) {
  // The first polygon surrounds the whole screen with the extreme 16-bit coordinates. The second
  // has all its x and y values at -1 or below, so no part of it can reach the screen. A single
  // point of huge is its first, which is far off as well.
  const PointType huge[] = {{-32768, -32768}, {32767, -32768}, {32767, 32767}, {-32768, 32767}};
  const PointType offscreen[] = {{-32768, -5}, {-1, -32768}, {-700, -1}};
  const PString longText(std::string(255, 'W'));
  struct Op {
    const char* name;
    std::function<void()> draw;
    bool changesScreen;
  };
  // The rows that must change nothing include near misses: the ellipse at -1000 with radius 999
  // ends at -1, one column short. Those that must draw include very distant centres: 32767 - 65535
  // = -32768, so the screen lies within that ellipse. The lambdas hold references to the arrays
  // and the text above, which outlive them.
  const Op ops[] = {
      {"bar everywhere", [&] { Bar(-32768, -32768, 32767, 32767); }, true},
      {"bar left of the screen", [&] { Bar(-32768, -32768, -1, 32767); }, false},
      {"bar below the screen", [&] { Bar(-32768, 480, 32767, 32767); }, false},
      {"ellipse far off", [&] { FillEllipse(-32768, -32768, 1000, 1000); }, false},
      {"ellipse huge from the corner", [&] { FillEllipse(-32768, -32768, 65535, 65535); }, true},
      {"ellipse far right", [&] { FillEllipse(32767, 32767, 65535, 65535); }, true},
      {"ellipse over all", [&] { FillEllipse(320, 240, 65535, 65535); }, true},
      {"ellipse off the left", [&] { FillEllipse(-1000, 240, 999, 10); }, false},
      {"ellipse on the corner", [&] { FillEllipse(0, 0, 0, 0); }, true},
      {"poly no points", [&] { FillPoly(0, nullptr); }, false},
      {"poly huge", [&] { FillPoly(4, huge); }, true},
      {"poly off the screen", [&] { FillPoly(3, offscreen); }, false},
      {"poly one point", [&] { FillPoly(1, huge); }, false},
      {"text far off", [&] { OutTextXY(-32768, -32768, "Zirkovan"); }, false},
      {"text at the corner", [&] { OutTextXY(630, 470, longText); }, true},
      {"text huge",
       [&] {
         SetTextStyle(0, 0, 65535);
         // From y = -32768 a line of text reaches the screen only if 8 times its size exceeds
         // 32768, so this row needs a size above 4096 to change anything.
         OutTextXY(-32768, -32768, longText);
         SetTextStyle(0, 0, 2);
       },
       true},
      {"text off the right", [&] { OutTextXY(640, 0, longText); }, false},
  };
  for (const Op& op : ops) {
    // Screen and styles are set again for each row, because earlier rows paint over the screen and
    // one of them changes the text size.
    screen::Fill(kBackdrop);
    SetFillStyle(9, 3);
    SetColor(12);
    SetTextStyle(0, 0, 7);
    const auto before = screen::Snapshot();
    op.draw();
    // Colours 3, 0 and 12 all differ from the backdrop, so any pixel that is painted counts as
    // changed.
    EXPECT_EQ(screen::CountChanged(before) > 0, op.changesScreen) << op.name;
  }
}

}  // namespace
