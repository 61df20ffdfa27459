// Pictures of the font to look at: the title and menu as the game shows them,
// and every character at the three sizes the game uses.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "program/graphics/drawing.hpp"
#include "program/graphics/palette.hpp"
#include "program/graphics/screen_fixture.hpp"
#include "program/graphics/startup.hpp"
#include "program/graphics/text_helpers.hpp"

namespace {

class Screenshot : public screen::GraphicsTest {};

// Later drawing covers earlier drawing, so each Bar comes before the text placed on it. Nothing
// compares the picture with an expected one; the test's own check is only that it was saved.
TEST_F(Screenshot, OfTheFontAtSizesTwoSixAndSeven) {
  SetFillStyle(9, 2);
  // 640 and 480 are one past the last column and row, so this also leans on Bar clipping to the
  // screen.
  Bar(0, 0, 640, 480);
  SetTextStyle(0, 0, 7);
  ShadowText(90, 10, 5, 4, 5, "Zirkovan");
  SetTextStyle(0, 0, 6);
  ShadowText(10, 80, 14, 0, 2, "0123456789");
  SetTextStyle(0, 0, 2);
  ShadowText(82, 140, 7, 0, 2, "******* Verze pro PC *******");
  ShadowText(250, 165, 12, 4, 2, "Start!");
  ShadowText(250, 185, 12, 4, 2, "rekord");
  SetFillStyle(1, 0);
  Bar(0, 210, 639, 479);
  SetColor(2);
  const std::string all = [] {
    std::string s;
    for (int c = 32; c <= 126; ++c) s.push_back(static_cast<char>(c));
    return s;
  }();
  // The 95 characters from 32 to 126 make rows of 38, 38 and 19; substr shortens the last one.
  for (int line = 0; line * 38 < static_cast<int>(all.size()); ++line) {
    OutTextXY(10, static_cast<std::int16_t>(220 + 22 * line), PString(all.substr(line * 38, 38)));
  }
  SetColor(15);
  OutTextXY(10, 300, "Byla jednou jedna zahradka a v ni zi-");
  OutTextXY(10, 322, "Skore: 1234   Rekord: 65535");
  SetTextStyle(0, 0, 6);
  SetColor(11);
  OutTextXY(10, 350, "Konec hry");
  SetTextStyle(0, 0, 7);
  SetColor(5);
  OutTextXY(10, 410, "agjpqy");
  OutTextXY(360, 410, "{@}");

  // The fixture calls InitGraph itself, so VideoMode is given here the value that StartGraphics
  // leaves.
  VideoMode = 0x0902;
  InitPalette();
  ApplyPalette(PaletteTable, 100);
  const std::filesystem::path dir = std::filesystem::path(ZK_BINARY_DIR) / "screenshots";
  std::filesystem::create_directories(dir);
  EXPECT_TRUE(pc::SaveScreenshot((dir / "font-sizes.png").string()));
}

}  // namespace
