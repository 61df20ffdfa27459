// The terminal's three ways of drawing the VGA, decoded back into pictures
// by a model terminal and compared with the headless machine's rendering of
// the same screens: the menu, the menu after a key, a game, and a fade.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "frontends/headless/headless.hpp"
#include "frontends/terminal/block_encoder.hpp"
#include "frontends/terminal/kept_pictures.hpp"
#include "frontends/terminal/kitty_encoder.hpp"
#include "frontends/terminal/sixel_encoder.hpp"
#include "frontends/terminal/terminal_layout.hpp"
#include "frontends/terminal/terminal_picture.hpp"
#include "frontends/terminal/terminal_query.hpp"
#include "platform/render.hpp"
#include "program/game/program.hpp"
#include "support/case_names.hpp"
#include "support/terminal_model.hpp"

namespace pc::term {
namespace {

using zk_test::PrintTo;

struct Screen {
  std::string name;
  pc::IndexedPicture indexed;  // what the writer gets: the screen in colour numbers
  VideoTiles changed;          // and the tiles changed since the screen before
  IndexedPicture picture;      // the whole screen, as the encoders take it
  Picture rendered;            // the headless rendering, RGB
};

// The game on the headless machine, seen at a few moments.
const std::vector<Screen>& Screens() {
  static const std::vector<Screen> screens = [] {
    std::vector<Screen> out;
    HeadlessConfig config;
    config.limitClocks = 40 * kPitInputHz;
    HeadlessMachine machine(config);
    auto at = [&](double seconds) { return static_cast<std::int64_t>(seconds * kPitInputHz); };
    machine.TypeKeyAt(at(1), KeyChar('x'));  // hurries the splash
    machine.TypeKeyAt(at(12), KeyDown());
    machine.TypeKeyAt(at(14), KeyUp());
    machine.TypeKeyAt(at(16), KeyEnter());
    pc::IndexedPicture indexed;
    ScreenSeen seen;
    auto capture = [&](double seconds, const char* name) {
      machine.AtTime(at(seconds), [&out, &indexed, &seen, name] {
        Screen s{name, {}, UpdateIndexed(indexed, seen, false), CaptureVgaPicture(), {}};
        s.indexed = indexed;
        RenderScreen(s.rendered, false);
        out.push_back(std::move(s));
      });
    };
    capture(11, "Menu");
    capture(13, "MenuAfterDown");
    capture(16.1, "FadingOut");
    capture(22, "Game");
    capture(25, "GameLater");
    machine.Run(ZirkovanMain);
    return out;
  }();
  return screens;
}

int Channel(std::uint32_t c, int shift) {
  return static_cast<int>(c >> shift & 255);
}
int MaxChannelDifference(std::uint32_t a, std::uint32_t b) {
  int most = 0;
  for (int shift : {0, 8, 16}) most = std::max(most, std::abs(Channel(a, shift) - Channel(b, shift)));
  return most;
}

TEST(TerminalGraphicsTest, TheHeadlessScreensAreGraphicsScreens) {
  ASSERT_EQ(Screens().size(), 5u);
  for (const Screen& s : Screens()) {
    EXPECT_EQ(s.rendered.width, 640) << s.name;
    EXPECT_EQ(s.rendered.height, 480) << s.name;
  }
}

TEST(TerminalGraphicsTest, KittyImageIsTheScreenExactlyAndUpdatesOnlyWhatChanged) {
  KittyEncoder encoder;
  KeptPictures pictures;
  std::vector<PixelRect> changed;
  e2e::TerminalModel terminal(100, 40, 10, 20);
  std::size_t firstBytes = 0;
  for (const Screen& s : Screens()) {
    pictures.Take(s.indexed, s.changed);
    const std::string bytes = encoder.Update(pictures.Rgb({640, 480}, changed), changed);
    terminal.Feed(bytes);
    ASSERT_EQ(terminal.Errors(), 0) << s.name;
    const auto& images = terminal.KittyImages();
    ASSERT_EQ(images.count(kKittyImageId), 1u) << s.name;
    const auto& image = images.at(kKittyImageId);
    ASSERT_EQ(image.width, 640);
    ASSERT_EQ(image.height, 480);
    int wrong = 0;
    for (std::size_t i = 0; i < image.pixels.size(); ++i) wrong += image.pixels[i] != s.rendered.pixels[i];
    EXPECT_EQ(wrong, 0) << s.name;
    if (firstBytes == 0) {
      firstBytes = bytes.size();
      EXPECT_NE(bytes.find("a=T"), std::string::npos);
    } else if (s.name == "MenuAfterDown" || s.name == "GameLater") {
      // A key in the menu, or game steps: edits of the changed parts only.
      EXPECT_EQ(bytes.find("a=T"), std::string::npos) << s.name;
      EXPECT_LT(bytes.size(), firstBytes / 2) << s.name;
    }
  }
  pictures.Take(Screens().back().indexed, {});
  EXPECT_EQ(encoder.Update(pictures.Rgb({640, 480}, changed), changed), "")
      << "nothing changed, nothing sent";
}

TEST(TerminalGraphicsTest, SixelBandsShowTheScreenWithinPercentColours) {
  // Sixel colours are percentages: a channel comes back within 255 / 200.
  constexpr int kPercentError = 2;
  SixelEncoder encoder;
  KeptPictures pictures;
  std::vector<PixelRect> changed;
  constexpr int kCellHeight = 20;
  e2e::TerminalModel terminal(100, 40, 10, kCellHeight);
  const SixelPlacement placement{kCellHeight, 2, 3};
  std::size_t firstBytes = 0;
  for (const Screen& s : Screens()) {
    pictures.Take(s.indexed, s.changed);
    const std::string bytes = encoder.Update(pictures.Registers({640, 480}, 16, changed), placement, changed);
    terminal.Feed(bytes);
    ASSERT_EQ(terminal.Errors(), 0) << s.name;
    int wrong = 0, worst = 0;
    for (int y = 0; y < 480; ++y) {
      for (int x = 0; x < 640; ++x) {
        const int d = MaxChannelDifference(terminal.SixelPixel(30 + x, 40 + y),
                                           s.rendered.pixels[static_cast<std::size_t>(y * 640 + x)]);
        worst = std::max(worst, d);
        wrong += d > kPercentError;
      }
    }
    EXPECT_EQ(wrong, 0) << s.name << ", worst channel difference " << worst;
    // Nothing is painted outside the picture.
    EXPECT_EQ(terminal.SixelPixel(29, 40), 0u);
    EXPECT_EQ(terminal.SixelPixel(30, 40 + 480), 0u);
    if (firstBytes == 0) {
      firstBytes = bytes.size();
    } else if (s.name == "MenuAfterDown" || s.name == "GameLater") {
      EXPECT_LT(bytes.size(), firstBytes / 2) << s.name << ": only the changed bands";
    }
  }
}

// The mean colour of the rendering over [x0, x1) x [y0, y1), fractions of
// pixels weighted: what the documented area scaling promises.
std::array<double, 3> AreaMean(const Picture& p, double x0, double x1, double y0, double y1) {
  std::array<double, 3> sum{};
  double weight = 0;
  for (int y = static_cast<int>(y0); y < std::ceil(y1); ++y) {
    const double wy = std::min<double>(y + 1, y1) - std::max<double>(y, y0);
    for (int x = static_cast<int>(x0); x < std::ceil(x1); ++x) {
      const double w = wy * (std::min<double>(x + 1, x1) - std::max<double>(x, x0));
      const std::uint32_t c = p.pixels[static_cast<std::size_t>(y * p.width + x)];
      for (int k = 0; k < 3; ++k) sum[static_cast<std::size_t>(k)] += w * Channel(c, 16 - 8 * k);
      weight += w;
    }
  }
  for (double& v : sum) v /= weight;
  return sum;
}

struct BlockCase {
  const char* name;
  int columns, rows;
  bool trueColour;
  int tolerance;  // per channel, against the exact area mean
};

class BlockTest : public ::testing::TestWithParam<BlockCase> {};

TEST_P(BlockTest, HalfBlocksShowTheAreaMeansOfTheScreen) {
  const BlockCase& c = GetParam();
  BlockEncoder encoder;
  KeptPictures pictures;
  e2e::TerminalModel terminal(c.columns, c.rows, 8, 16);
  const BlockLayout layout = LayoutBlocks(c.columns, c.rows);
  ASSERT_TRUE(layout.fits);
  EXPECT_EQ(layout.columns * 3, layout.rows * 8) << "4:3 in half-block pixels";
  for (const Screen& s : Screens()) {
    pictures.Take(s.indexed, s.changed);
    terminal.Feed(encoder.Update(pictures, c.columns, c.rows, c.trueColour));
    ASSERT_EQ(terminal.Errors(), 0);
    const double sx = 640.0 / layout.columns, sy = 480.0 / (layout.rows * 2);
    int worst = 0;
    for (int row = 0; row < layout.rows; ++row) {
      for (int column = 0; column < layout.columns; ++column) {
        const auto& cell = terminal.At(layout.leftColumn + column, layout.topRow + row);
        ASSERT_EQ(cell.text, "\xe2\x96\x80") << s.name << " at " << column << ", " << row;
        for (int half = 0; half < 2; ++half) {
          std::uint32_t shown = half == 0 ? cell.fg : cell.bg;
          if (!cell.trueColour) shown = Palette256(static_cast<int>(shown));
          const int y = row * 2 + half;
          const auto mean = AreaMean(s.rendered, column * sx, (column + 1) * sx, y * sy, (y + 1) * sy);
          for (int k = 0; k < 3; ++k)
            worst = std::max(worst, static_cast<int>(std::lround(std::abs(
                                        Channel(shown, 16 - 8 * k) - mean[static_cast<std::size_t>(k)]))));
        }
      }
    }
    EXPECT_LE(worst, c.tolerance) << s.name;
  }
}

// 24-bit colour is the mean rounded. 256 colours: the entry nearest in RGB
// distance, at most as far as the cube colour nearest in each channel (47.5
// in each at worst), so no channel is off by more than sqrt(3) * 47.5.
INSTANTIATE_TEST_SUITE_P(Sizes, BlockTest,
                         ::testing::Values(BlockCase{"Smallest80x30", 80, 30, true, 1},
                                           BlockCase{"Wide200x50", 200, 50, true, 1},
                                           BlockCase{"Tall100x60", 100, 60, true, 1},
                                           BlockCase{"Colours256", 120, 45, false, 82}),
                         zk_test::RowNames{});

TEST(BlockTest, ASmallTerminalGetsTheRequestToEnlargeIt) {
  BlockEncoder encoder;
  for (auto [columns, rows] : {std::pair{79, 40}, std::pair{120, 29}}) {
    e2e::TerminalModel terminal(columns, rows, 8, 16);
    KeptPictures pictures;
    encoder.Reset();
    pictures.Take(Screens()[0].indexed, Screens()[0].changed);
    terminal.Feed(encoder.Update(pictures, columns, rows, true));
    std::string line;
    for (int column = 0; column < columns; ++column) line += terminal.At(column, 0).text;
    EXPECT_EQ(line.substr(0, 43), "Zvetsete terminal alespon na 80 x 30 znaku.");
    pictures.Take(Screens()[1].indexed, Screens()[1].changed);
    EXPECT_EQ(encoder.Update(pictures, columns, rows, true), "") << "said once";
  }
}

// A terminal of 65535 x 65535 cells: the picture takes no more cells than
// the screen has pixels (640 x 240 half-block pairs), centred, and costs no
// more than that to send.
TEST(BlockTest, AHugeTerminalGetsNoLargerPictureThanTheSourceNeeds) {
  const BlockLayout layout = LayoutBlocks(65535, 65535);
  EXPECT_TRUE(layout.fits);
  EXPECT_EQ(layout.columns, 640);
  EXPECT_EQ(layout.rows, 240);
  EXPECT_EQ(layout.leftColumn, (65535 - 640) / 2);
  BlockEncoder encoder;
  KeptPictures pictures;
  pictures.Take(Screens()[0].indexed, Screens()[0].changed);
  const std::string bytes = encoder.Update(pictures, 65535, 65535, true);
  EXPECT_LT(bytes.size(), std::size_t{640} * 240 * 64);
}

// A terminal claiming 65535 x 65535 cells of 1024 x 1024 pixels: the
// picture is enlarged into 8192 pixels at most each way, not into billions,
// and into no more pixels than its memory's cap allows.
TEST(FitPictureTest, AClaimedHugeRoomGivesABoundedPicture) {
  for (const GraphicsMode mode : {GraphicsMode::Kitty, GraphicsMode::Sixel}) {
    const PictureLayout layout =
        LayoutPicture(mode, 640, 480, {65535, 65535, kMaxCellPixels, kMaxCellPixels, 1 << 30, 1 << 30});
    EXPECT_TRUE(layout.fits);
    EXPECT_LE(layout.size.width, kMaxRoomPixels);
    EXPECT_LE(layout.size.height, kMaxRoomPixels);
    EXPECT_LE(static_cast<long long>(layout.size.width) * layout.size.height * kPictureBytesPerPixel,
              kMaxPictureBytes);
    EXPECT_GE(layout.size.width, 640 * 3);
  }
}

TEST(FitPictureTest, WholeMultiplesWhereThereIsRoomElseTheExactShapeThatFits) {
  struct Case {
    int roomWidth, roomHeight;
    PictureSize size;
  };
  const Case cases[] = {
      {640, 480, {640, 480}},     {1000, 800, {640, 480}}, {1280, 960, {1280, 960}}, {1590, 960, {1280, 960}},
      {1920, 1440, {1920, 1440}}, {639, 800, {636, 477}},  {480, 299, {396, 297}},   {320, 240, {320, 240}},
      {321, 1000, {320, 240}},    {2, 2, {4, 3}},          {0, 0, {640, 480}},       {-5, 300, {640, 480}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FitPicture(640, 480, c.roomWidth, c.roomHeight), c.size)
        << c.roomWidth << " x " << c.roomHeight;
  }
}

enum class Shown { Kitty, Sixel16, Sixel256 };

struct SizeCase {
  const char* name;
  Shown shown;
  int columns, rows, cellWidth, cellHeight;
  PictureSize size;  // what the picture is shown at
};

// Through the layout, the scaling and the encoder, as the writer does, and
// back out of the model terminal as the picture it shows.
class PictureSizeTest : public ::testing::TestWithParam<SizeCase> {
 protected:
  RgbPicture Show(const Screen& s) {
    const SizeCase& c = GetParam();
    pictures_.Take(s.indexed, s.changed);
    const IndexedPicture& screen = s.picture;
    const GraphicsMode mode = c.shown == Shown::Kitty ? GraphicsMode::Kitty : GraphicsMode::Sixel;
    // A sixel terminal that says it draws images up to 2000 x 2000.
    const PictureLayout layout = LayoutPicture(mode, screen.width, screen.height,
                                               {c.columns, c.rows, c.cellWidth, c.cellHeight, 2000, 2000});
    EXPECT_TRUE(layout.fits);
    RgbPicture out;
    out.width = layout.size.width;
    out.height = layout.size.height;
    if (c.shown == Shown::Kitty) {
      terminal_.Feed(kitty_.Update(pictures_.Rgb(layout.size, changed_), changed_));
      const auto& image = terminal_.KittyImages().at(kKittyImageId);
      EXPECT_EQ(image.width, layout.size.width);
      EXPECT_EQ(image.height, layout.size.height);
      out.pixels = image.pixels;
    } else {
      const IndexedPicture& picture =
          pictures_.Registers(layout.size, c.shown == Shown::Sixel16 ? 16 : 256, changed_);
      EXPECT_LE(picture.colourCount, c.shown == Shown::Sixel16 ? 16 : 256);
      terminal_.Feed(sixel_.Update(picture, {layout.cellHeight, layout.topRow, layout.leftColumn}, changed_));
      const int left = layout.leftColumn * layout.cellWidth, top = layout.topRow * layout.cellHeight;
      for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) out.pixels.push_back(terminal_.SixelPixel(left + x, top + y));
      EXPECT_LE(top + out.height, (c.rows - 1) * c.cellHeight) << "sixel leaves the bottom row free";
    }
    EXPECT_EQ(terminal_.Errors(), 0);
    return out;
  }

  e2e::TerminalModel terminal_{GetParam().columns, GetParam().rows, GetParam().cellWidth,
                               GetParam().cellHeight};
  KittyEncoder kitty_;
  SixelEncoder sixel_;
  KeptPictures pictures_;
  std::vector<PixelRect> changed_;
};

// The mean colour of the shown picture over [x0, x1) x [y0, y1) of the
// screen's own pixels, and of the rendering over the same part.
std::array<double, 3> ShownMean(const RgbPicture& shown, double x0, double x1, double y0, double y1) {
  const double sx = shown.width / 640.0, sy = shown.height / 480.0;
  Picture p;
  p.width = shown.width;
  p.height = shown.height;
  p.pixels = shown.pixels;
  return AreaMean(p, x0 * sx, x1 * sx, y0 * sy, y1 * sy);
}
double Green(const std::array<double, 3>& mean) {
  return mean[1];
}

TEST_P(PictureSizeTest, ThePictureKeepsTheMenuHighlightAndTheLawnAtEverySize) {
  const SizeCase& c = GetParam();
  for (const Screen& s : Screens()) {
    const RgbPicture shown = Show(s);
    ASSERT_EQ(shown.width, c.size.width) << s.name;
    ASSERT_EQ(shown.height, c.size.height) << s.name;
    int worst = 0;
    if (c.shown == Shown::Kitty) {
      // 24-bit colour: every pixel the mean of the part of the screen it covers, rounded.
      const double sx = 640.0 / shown.width, sy = 480.0 / shown.height;
      for (int y = 0; y < shown.height; ++y) {
        for (int x = 0; x < shown.width; ++x) {
          const auto want = AreaMean(s.rendered, x * sx, (x + 1) * sx, y * sy, (y + 1) * sy);
          for (std::size_t k = 0; k < 3; ++k)
            worst = std::max(worst, static_cast<int>(std::lround(std::abs(
                                        want[k] - Channel(shown.At(x, y), 16 - 8 * static_cast<int>(k))))));
        }
      }
      EXPECT_LE(worst, 1) << s.name << ": the worst channel of a pixel";
    } else {
      // In registers, the means of 16 x 16 pixel squares of the screen: 256
      // registers hold the most frequent colours and show the others as the
      // nearest of them; 16 dither from two of the screen's colours in
      // sixteenths. Both are also percentages in sixel.
      for (int y = 0; y < 480; y += 16) {
        for (int x = 0; x < 640; x += 16) {
          const auto want = AreaMean(s.rendered, x, x + 16, y, y + 16);
          const auto got = ShownMean(shown, x, x + 16, y, y + 16);
          for (std::size_t k = 0; k < 3; ++k)
            worst = std::max(worst, static_cast<int>(std::lround(std::abs(want[k] - got[k]))));
        }
      }
      EXPECT_LE(worst, 16) << s.name << ": the worst channel of a 16 x 16 square's mean";
    }

    if (s.name == "Menu" || s.name == "MenuAfterDown") {
      // The bars of the four entries, left of their text: the highlighted
      // one is lighter than every other, as on the screen.
      const int selected = s.name == "Menu" ? 0 : 1;
      auto bar = [&](int entry) {
        return Green(ShownMean(shown, 204, 244, 232 + 30 * entry, 258 + 30 * entry));
      };
      for (int entry = 0; entry < 4; ++entry) {
        if (entry != selected) {
          EXPECT_GT(bar(selected), bar(entry) + 20) << s.name << ", entry " << entry;
        }
      }
    }
    if (s.name == "Game") {
      const double lawn = Green(ShownMean(shown, 40, 600, 50, 450));
      EXPECT_GT(lawn, Green(AreaMean(s.rendered, 40, 600, 50, 450)) * 0.8) << "the lawn is not black";
    }
    if (c.size.width == 1280) {
      // Twice the size: every pixel of the screen is a 2 x 2 block.
      int wrong = 0;
      for (int y = 0; y < 960; ++y)
        for (int x = 0; x < 1280; ++x)
          wrong += MaxChannelDifference(shown.At(x, y),
                                        s.rendered.pixels[static_cast<std::size_t>(y / 2 * 640 + x / 2)]) > 2;
      EXPECT_EQ(wrong, 0) << s.name;
    }
  }
}

// 40 x 16 cells of 8 x 16 hold 320 x 240 pixels (with the bottom row, which
// sixel leaves free); an 80 x 24 xterm of 6 x 13 cells 480 x 312 (480 x 299
// for sixel); 170 x 50 cells of 8 x 20 more than twice the screen.
INSTANTIATE_TEST_SUITE_P(
    Sizes, PictureSizeTest,
    ::testing::Values(SizeCase{"KittyHalf", Shown::Kitty, 40, 16, 8, 16, {320, 240}},
                      SizeCase{"Sixel16Half", Shown::Sixel16, 40, 16, 8, 16, {320, 240}},
                      SizeCase{"Sixel256Half", Shown::Sixel256, 40, 16, 8, 16, {320, 240}},
                      SizeCase{"KittyXterm80x24", Shown::Kitty, 80, 24, 6, 13, {416, 312}},
                      SizeCase{"Sixel16Xterm80x24", Shown::Sixel16, 80, 24, 6, 13, {396, 297}},
                      SizeCase{"Sixel256Xterm80x24", Shown::Sixel256, 80, 24, 6, 13, {396, 297}},
                      SizeCase{"KittyDouble", Shown::Kitty, 170, 50, 8, 20, {1280, 960}},
                      SizeCase{"Sixel16Double", Shown::Sixel16, 170, 50, 8, 20, {1280, 960}},
                      SizeCase{"Sixel256Double", Shown::Sixel256, 170, 50, 8, 20, {1280, 960}}),
    zk_test::RowNames{});

TEST(PictureLayoutTest, TooSmallBelowHalfTheScreenAndTheRequestSaysHowBig) {
  struct Case {
    GraphicsMode mode;
    int columns, rows, cellWidth, cellHeight;
    bool fits;
    int neededColumns, neededRows;
  };
  const Case cases[] = {
      {GraphicsMode::Sixel, 40, 16, 8, 16, true, 40, 16},
      {GraphicsMode::Sixel, 39, 16, 8, 16, false, 40, 16},
      {GraphicsMode::Kitty, 40, 15, 8, 16, true, 40, 15},
      {GraphicsMode::Kitty, 40, 14, 8, 16, false, 40, 15},
      {GraphicsMode::Kitty, 54, 19, 6, 13, true, 54, 19},
      {GraphicsMode::Sixel, 54, 20, 6, 13, true, 54, 20},
      {GraphicsMode::Kitty, 10, 5, 0, 0, true, 40, 15},
      {GraphicsMode::Blocks, 80, 30, 0, 0, true, 80, 30},
      {GraphicsMode::Blocks, 79, 40, 8, 16, false, 80, 30},
  };
  for (const Case& c : cases) {
    const PictureLayout layout =
        LayoutPicture(c.mode, 640, 480, {c.columns, c.rows, c.cellWidth, c.cellHeight});
    EXPECT_EQ(layout.fits, c.fits) << static_cast<int>(c.mode) << ' ' << c.columns << " x " << c.rows;
    EXPECT_EQ(layout.neededColumns, c.neededColumns) << static_cast<int>(c.mode);
    EXPECT_EQ(layout.neededRows, c.neededRows) << static_cast<int>(c.mode);
  }
  e2e::TerminalModel terminal(60, 20, 8, 16);
  terminal.Feed(EnlargeRequest(54, 20));
  std::string czech, english;
  for (int column = 0; column < 60; ++column) {
    czech += terminal.At(column, 0).text;
    english += terminal.At(column, 1).text;
  }
  EXPECT_EQ(czech.substr(0, 43), "Zvetsete terminal alespon na 54 x 20 znaku.");
  EXPECT_EQ(english.substr(0, 52), "Enlarge the terminal to at least 54 x 20 characters.");
}

TEST(TerminalQueryTest, RepliesChooseTheModeAndKeysTypedMeanwhileAreKept) {
  struct Case {
    std::string name, answer;
    GraphicsMode mode;
    std::string keys;
  };
  const Case cases[] = {
      {"Kitty", "\x1b_Gi=31;OK\x1b\\\x1b[4;960;1280t\x1b[6;20;10t\x1b[?62;22c", GraphicsMode::Kitty, ""},
      {"KittyRefused", "\x1b_Gi=31;ENOTSUPPORTED\x1b\\\x1b[?62;22c", GraphicsMode::Blocks, ""},
      {"SixelWithCellSize", "\x1b[6;13;6t\x1b[?63;1;2;4;6;9;15;22c", GraphicsMode::Sixel, ""},
      {"SixelWithoutAnySize", "\x1b[?63;1;2;4;6c", GraphicsMode::Blocks, ""},
      {"SixelWithWindowSize", "\x1b[4;585;720t\x1b[?63;1;2;4;6;9;15;16;22;28c", GraphicsMode::Sixel, ""},
      {"AttributesOnly", "x\x1b[A\x1b[?1;2cq", GraphicsMode::Blocks, "x\x1b[Aq"},
      {"Nothing", "", GraphicsMode::None, ""},
  };
  for (const Case& c : cases) {
    TerminalReplies replies;
    std::string buffer, keys;
    // In two pieces, cut in the middle of a reply.
    buffer = c.answer.substr(0, c.answer.size() / 2);
    TakeReplies(buffer, replies, keys);
    buffer += c.answer.substr(c.answer.size() / 2);
    TakeReplies(buffer, replies, keys);
    EXPECT_EQ(ChooseMode(GraphicsMode::Auto, replies), c.mode) << c.name;
    EXPECT_EQ(keys + buffer, c.keys) << c.name;
    EXPECT_EQ(ChooseMode(GraphicsMode::None, replies), GraphicsMode::None) << c.name;
  }
  // Sizes beyond any terminal's are taken as the largest cell there is, so
  // a cell times 65535 columns cannot overflow.
  TerminalReplies huge;
  std::string buffer = "\x1b[6;1000000;1000000t", keys;
  TakeReplies(buffer, huge, keys);
  EXPECT_EQ(huge.cellHeight, kMaxCellPixels);
  EXPECT_EQ(huge.cellWidth, kMaxCellPixels);
  EXPECT_EQ(ParseGraphicsMode("sixel"), GraphicsMode::Sixel);
}

TEST(TerminalQueryTest, ASixelTerminalIsAskedItsColourRegisters) {
  struct Case {
    std::string name, first;
    GraphicsMode requested;
    bool asked;
    std::string second;
    int registers;
  };
  const Case cases[] = {
      {"Vt340", "\x1b[6;13;6t\x1b[?63;1;2;4;6;9;15;22c", GraphicsMode::Auto, true, "\x1b[?1;0;16S\x1b[?63;4c",
       16},
      {"Many", "\x1b[6;20;10t\x1b[?62;4c", GraphicsMode::Auto, true, "\x1b[?1;0;1024S\x1b[?62;4c", 1024},
      {"Failed", "\x1b[6;20;10t\x1b[?62;4c", GraphicsMode::Sixel, true, "\x1b[?1;3;0S\x1b[?62;4c", 0},
      {"NotKnown", "\x1b[6;20;10t\x1b[?62;4c", GraphicsMode::Auto, true, "\x1b[?62;4c", 0},
      {"KittyWins", "\x1b_Gi=31;OK\x1b\\\x1b[6;20;10t\x1b[?62;4c", GraphicsMode::Auto, false, "", 0},
      {"NoSixel", "\x1b[6;20;10t\x1b[?62;22c", GraphicsMode::Auto, false, "", 0},
      {"BlocksAskedFor", "\x1b[6;20;10t\x1b[?62;4c", GraphicsMode::Blocks, false, "", 0},
  };
  for (const Case& c : cases) {
    TerminalReplies replies;
    std::string buffer = c.first, keys;
    TakeReplies(buffer, replies, keys);
    ASSERT_EQ(WantsSixelLimits(c.requested, replies), c.asked) << c.name;
    buffer = c.second;
    TakeReplies(buffer, replies, keys);
    EXPECT_EQ(replies.colourRegisters, c.registers) << c.name;
    EXPECT_EQ(keys + buffer, "") << c.name;
  }
  EXPECT_EQ(SixelLimitsQueryBytes(), "\x1b[?1;1S\x1b[?2;1S\x1b[c");

  TerminalReplies replies;
  std::string buffer = "\x1b[?1;0;16S\x1b[?2;0;1000;1000S\x1b[?63;4c", keys;
  TakeReplies(buffer, replies, keys);
  EXPECT_EQ(replies.sixelWidth, 1000);
  EXPECT_EQ(replies.sixelHeight, 1000);
  // xterm's largest image keeps a big terminal's picture at its own size,
  // and so does not knowing it; kitty has no such limit.
  EXPECT_EQ(LayoutPicture(GraphicsMode::Sixel, 640, 480, {230, 80, 6, 13, 1000, 1000}).size,
            (PictureSize{640, 480}));
  EXPECT_EQ(LayoutPicture(GraphicsMode::Sixel, 640, 480, {230, 80, 6, 13}).size, (PictureSize{640, 480}));
  EXPECT_EQ(LayoutPicture(GraphicsMode::Sixel, 640, 480, {230, 80, 6, 13, 2000, 2000}).size,
            (PictureSize{1280, 960}));
  EXPECT_EQ(LayoutPicture(GraphicsMode::Kitty, 640, 480, {230, 80, 6, 13}).size, (PictureSize{1280, 960}));
  // A 1590 x 980 kitty of 9 x 18 cells: twice the screen over all its 54
  // rows; while the status line shows, the picture leaves it the bottom row.
  EXPECT_EQ(LayoutPicture(GraphicsMode::Kitty, 640, 480, {176, 54, 9, 18}).size, (PictureSize{1280, 960}));
  const PictureLayout held = LayoutPicture(GraphicsMode::Kitty, 640, 480, {176, 54, 9, 18, 0, 0, true});
  EXPECT_EQ(held.size, (PictureSize{640, 480}));
  EXPECT_LE((held.topRow + 27) * 18, 53 * 18);
  EXPECT_EQ(ParseGraphicsMode("Sixel"), std::nullopt);
}

TEST(TerminalQueryTest, TheKittyKeyboardProtocolsAnswersSayWhatIsOn) {
  TerminalReplies replies;
  std::string buffer = "\x1b[?62;c", keys;
  TakeReplies(buffer, replies, keys);
  EXPECT_FALSE(replies.kittyKeyboard) << "a terminal without it says nothing";
  buffer = "\x1b[?0u\x1b[?62;c";
  TakeReplies(buffer, replies, keys);
  EXPECT_TRUE(replies.kittyKeyboard);
  EXPECT_EQ(replies.kittyKeyboardFlags, 0);
  buffer = "\x1b[?27u\x1b[?62;c";  // after the push
  TakeReplies(buffer, replies, keys);
  EXPECT_EQ(replies.kittyKeyboardFlags, 27);
  EXPECT_EQ(keys + buffer, "");
  EXPECT_NE(QueryBytes().find("\x1b[?u\x1b[c"), std::string::npos) << "asked before the attributes";
}

}  // namespace
}  // namespace pc::term
