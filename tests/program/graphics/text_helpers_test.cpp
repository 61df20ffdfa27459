/*
 * Checks the text helpers pixel by pixel: a test fills the screen with one colour, draws, works
 * out the colour each pixel should have and counts the mismatches. InkAt takes the letters' pixels
 * straight from Glyph8x8, and reads the size through GetTextSize, so SetTextStyle has to come
 * first. NumberText is checked by its strings alone.
 */
#include "program/graphics/text_helpers.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>

#include "program/graphics/drawing.hpp"
#include "program/graphics/screen_fixture.hpp"
#include "support/case_names.hpp"

namespace {

using screen::At;
using screen::GraphicsTest;
using screen::kH;
using screen::kW;

constexpr std::uint8_t kBackdrop = 13;

// Whether the glyphs of text, drawn at (x, y) in the current size, set (px, py).
bool InkAt(const std::string& text, int x, int y, int px, int py) {
  const int size = GetTextSize();
  const int dx = px - x, dy = py - y;
  // Negative distances must go here, because -1 / 16 is 0 and would pick the first letter. Empty
  // text has width 0 and also stops here, before it is indexed.
  if (dx < 0 || dy < 0 || dy >= 8 * size || dx >= 8 * size * static_cast<int>(text.size())) return false;
  const std::uint8_t* glyph =
      Glyph8x8(static_cast<std::uint8_t>(text[static_cast<std::size_t>(dx / (8 * size))]));
  // At size 2, dx = 18 and dy = 5 give letter 1, glyph row 2 and glyph column 1, so the mask is
  // 0x40.
  return glyph[dy / size] & (0x80 >> ((dx % (8 * size)) / size));
}

class ShadowTextTest : public GraphicsTest, public ::testing::WithParamInterface<int> {};

// The shadow is drawn first, offset on both axes, and the text over it.
TEST_P(ShadowTextTest, DrawsTheShadowFirstThenTheText) {
  const int offset = GetParam();
  screen::Fill(kBackdrop);
  SetTextStyle(0, 0, 2);
  const std::string text = "rekord";
  const int x = 100, y = 200;
  ShadowText(x, y, 14, 15, static_cast<std::int8_t>(offset), PString(text));
  int wrong = 0;
  for (int py = 0; py < kH; ++py) {
    for (int px = 0; px < kW; ++px) {
      std::uint8_t expected = kBackdrop;
      if (InkAt(text, x + offset, y + offset, px, py)) expected = 15;
      // Tested after the shadow, so the text wins where they overlap; at offset 0 it hides the
      // shadow completely.
      if (InkAt(text, x, y, px, py)) expected = 14;
      if (At(px, py) != expected) ++wrong;
    }
  }
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(GetColor(), 14);
}

INSTANTIATE_TEST_SUITE_P(Offsets, ShadowTextTest, ::testing::Values(0, -2, -1, 2, 5),
                         zk_test::NumberNames{"Offset"});

TEST_F(GraphicsTest, BoxedTextClearsTheBoxAndWritesTheText) {
  SetTextStyle(0, 0, 2);
  for (const std::string text : {"7", "", "65535"}) {
    screen::Fill(kBackdrop);
    BoxedText(500, 10, 7, 0, PString(text));
    const int w = 16 * static_cast<int>(text.size());
    int wrong = 0;
    for (int py = 0; py < kH; ++py) {
      for (int px = 0; px < kW; ++px) {
        std::uint8_t expected = kBackdrop;
        // The box reaches 2 pixels left of the text and 1 beyond it on the other sides: "65535" is
        // 80 wide, so its box runs from column 498 to 580.
        if (px >= 498 && px <= 500 + w && py >= 9 && py <= 26) expected = 0;
        if (InkAt(text, 500, 10, px, py)) expected = 7;
        if (At(px, py) != expected) ++wrong;
      }
    }
    EXPECT_EQ(wrong, 0) << '"' << text << '"';
    EXPECT_EQ(GetColor(), 7);
    EXPECT_EQ(GetFillPattern(), 1);
    EXPECT_EQ(GetFillColor(), 0);
  }
}

TEST_F(GraphicsTest, ATwoDigitScoreCoversTheOneDigitScoreBeneathIt) {
  SetTextStyle(0, 0, 2);
  screen::Fill(kBackdrop);
  BoxedText(500, 10, 7, 0, "12");
  const auto fresh = screen::Snapshot();
  screen::Fill(kBackdrop);
  BoxedText(500, 10, 7, 0, "8");
  // The box for "8" ends at column 516 and the one for "12" at 532, so nothing of the first may
  // show.
  BoxedText(500, 10, 7, 0, "12");
  EXPECT_EQ(screen::CountChanged(fresh), 0);
}

TEST(NumberText, GivesTheDecimalDigitsWithASignWhenNegative) {
  const std::pair<std::int32_t, const char*> cases[] = {
      {0, "0"},
      {7, "7"},
      {10, "10"},
      {65535, "65535"},
      {-1, "-1"},
      {-905, "-905"},
      {INT32_MAX, "2147483647"},
      {INT32_MIN, "-2147483648"},
  };
  for (const auto& [n, text] : cases) EXPECT_EQ(std::string(NumberText(n).View()), text) << n;
}

}  // namespace
