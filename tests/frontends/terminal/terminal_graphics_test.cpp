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
#include "frontends/terminal/kitty_encoder.hpp"
#include "frontends/terminal/sixel_encoder.hpp"
#include "frontends/terminal/terminal_picture.hpp"
#include "frontends/terminal/terminal_query.hpp"
#include "game/program.hpp"
#include "platform/render.hpp"
#include "support/case_names.hpp"
#include "support/terminal_model.hpp"

namespace pc::term {
namespace {

using zk_test::PrintTo;

struct Screen {
  std::string name;
  IndexedPicture picture;  // what the encoders get
  Picture rendered;        // the headless rendering, RGB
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
    auto capture = [&](double seconds, const char* name) {
      machine.AtTime(at(seconds), [&out, name] {
        Screen s{name, CaptureVgaPicture(), {}};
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
  e2e::TerminalModel terminal(100, 40, 10, 20);
  std::size_t firstBytes = 0;
  for (const Screen& s : Screens()) {
    const std::string bytes = encoder.Update(s.picture);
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
  EXPECT_EQ(encoder.Update(Screens().back().picture), "") << "nothing changed, nothing sent";
}

TEST(TerminalGraphicsTest, SixelBandsShowTheScreenWithinPercentColours) {
  // Sixel colours are percentages: a channel comes back within 255 / 200.
  constexpr int kPercentError = 2;
  SixelEncoder encoder;
  constexpr int kCellHeight = 20;
  e2e::TerminalModel terminal(100, 40, 10, kCellHeight);
  const SixelPlacement placement{kCellHeight, 2, 3};
  std::size_t firstBytes = 0;
  for (const Screen& s : Screens()) {
    const std::string bytes = encoder.Update(s.picture, placement);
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
  e2e::TerminalModel terminal(c.columns, c.rows, 8, 16);
  const BlockLayout layout = LayoutBlocks(c.columns, c.rows);
  ASSERT_TRUE(layout.fits);
  EXPECT_EQ(layout.columns * 3, layout.rows * 8) << "4:3 in half-block pixels";
  for (const Screen& s : Screens()) {
    terminal.Feed(encoder.Update(s.picture, c.columns, c.rows, c.trueColour));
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
    encoder.Reset();
    terminal.Feed(encoder.Update(Screens()[0].picture, columns, rows, true));
    std::string line;
    for (int column = 0; column < columns; ++column) line += terminal.At(column, 0).text;
    EXPECT_EQ(line.substr(0, sizeof kEnlargeRequest - 1), kEnlargeRequest);
    EXPECT_EQ(encoder.Update(Screens()[1].picture, columns, rows, true), "") << "said once";
  }
}

TEST(WholeStepTest, ReducedPicturesKeepTheColoursOfTheirBlocks) {
  EXPECT_EQ(WholeStepToFit(640, 480, 1000, 800), 1);
  EXPECT_EQ(WholeStepToFit(640, 480, 639, 800), 2);
  EXPECT_EQ(WholeStepToFit(640, 480, 320, 200), 3);
  EXPECT_EQ(WholeStepToFit(640, 480, 0, 0), 1);
  for (int k : {2, 3}) {
    const IndexedPicture& in = Screens()[3].picture;
    const IndexedPicture out = ReduceByWholeStep(in, k);
    ASSERT_EQ(out.width, 640 / k);
    for (int y = 0; y < out.height; ++y) {
      for (int x = 0; x < out.width; ++x) {
        std::array<int, 16> counts{};
        for (int dy = 0; dy < k; ++dy)
          for (int dx = 0; dx < k; ++dx)
            ++counts[in.pixels[static_cast<std::size_t>((y * k + dy) * 640 + x * k + dx)]];
        const int shown = out.pixels[static_cast<std::size_t>(y * out.width + x)];
        // The most frequent colour of the block: none appears more often.
        for (int c = 0; c < 16; ++c)
          ASSERT_LE(counts[static_cast<std::size_t>(c)], counts[static_cast<std::size_t>(shown)]);
      }
    }
  }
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
  EXPECT_EQ(ParseGraphicsMode("sixel"), GraphicsMode::Sixel);
  EXPECT_EQ(ParseGraphicsMode("Sixel"), std::nullopt);
}

}  // namespace
}  // namespace pc::term
