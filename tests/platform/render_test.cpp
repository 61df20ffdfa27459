// What the screen shows: the picture through the attribute map and the DAC,
// the text font and cursor, and screenshots read back from their PNG files.
#include "platform/render.hpp"

#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <array>
#include <bit>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "frontends/headless/headless.hpp"
#include "platform/machine.hpp"
#include "platform/platform.hpp"
#include "support/test_files.hpp"

namespace {

// Widened independently of the renderer: the 6 bits repeated into the low 2.
std::uint32_t Rgb(const std::array<std::uint8_t, 3>& dac) {
  auto wide = [](std::uint8_t v) { return std::uint32_t{static_cast<std::uint8_t>(v << 2 | v >> 4)}; };
  return wide(dac[0]) << 16 | wide(dac[1]) << 8 | wide(dac[2]);
}

std::uint32_t ShownColour(int colourNumber) {
  return Rgb(pc::DacRegisters()[pc::kAttributeMap[colourNumber]]);
}

// A DAC in a known state: every register distinct, none the power-on colours.
void LoadKnownDac() {
  pc::OutPort(pc::kDacWriteIndexPort, 0);
  for (int reg = 0; reg < 256; ++reg) {
    pc::OutPort(pc::kDacDataPort, static_cast<std::uint8_t>(reg % 64));
    pc::OutPort(pc::kDacDataPort, static_cast<std::uint8_t>(63 - reg % 64));
    pc::OutPort(pc::kDacDataPort, static_cast<std::uint8_t>(reg / 4));
  }
}

// Colour numbers in bands 40 pixels wide and 30 high, shifting each band row,
// so every colour appears in many places and no two neighbours are alike.
std::uint8_t KnownColourAt(int x, int y) {
  return static_cast<std::uint8_t>((x / 40 + y / 30 * 3) % 16);
}

struct PngImage {
  int width = 0, height = 0;
  bool rgb8 = false;
  std::vector<std::uint8_t> bytes;
};

PngImage ReadPng(const std::string& path) {
  PngImage result;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return result;
  result.rgb8 = image.format == PNG_FORMAT_RGB;
  image.format = PNG_FORMAT_RGB;
  result.width = static_cast<int>(image.width);
  result.height = static_cast<int>(image.height);
  result.bytes.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, result.bytes.data(), 0, nullptr)) {
    png_image_free(&image);
    return PngImage{};
  }
  return result;
}

class Screenshot : public testing::Test {
 protected:
  std::string PathFor(const std::string& name) const { return (directory_ / name).string(); }

  zk_test::TempDir scratch_;
  std::filesystem::path directory_ = scratch_.Path();
};

TEST_F(Screenshot, GraphicsScreenMatchesTheDacPixelForPixel) {
  const std::string path = PathFor("graphics.png");
  std::array<std::uint32_t, 16> shown{};
  pc::HeadlessMachine machine;
  machine.Run([&] {
    ASSERT_TRUE(pc::SetVideoMode(pc::kBiosVgaMode));
    LoadKnownDac();
    std::uint8_t* video = pc::VideoMemory();
    for (int y = 0; y < pc::kScreenHeight; ++y) {
      for (int x = 0; x < pc::kScreenWidth; ++x) video[y * pc::kScreenWidth + x] = KnownColourAt(x, y);
    }
    pc::MarkVideoDirty();
    for (int c = 0; c < 16; ++c) shown[c] = ShownColour(c);
    ASSERT_TRUE(pc::SaveScreenshot(path));
  });
  // Colour 6 is register 20, not 6: a renderer that skipped the map shows it wrong.
  ASSERT_NE(shown[6], Rgb({6, 57, 1}));
  EXPECT_EQ(std::set<std::uint32_t>(shown.begin(), shown.end()).size(), 16u);

  const PngImage png = ReadPng(path);
  ASSERT_EQ(png.width, 640);
  ASSERT_EQ(png.height, 480);
  EXPECT_TRUE(png.rgb8) << "8-bit RGB without alpha";
  int wrong = 0;
  for (int y = 0; y < png.height; ++y) {
    for (int x = 0; x < png.width; ++x) {
      const std::uint8_t* p = &png.bytes[(static_cast<std::size_t>(y) * png.width + x) * 3];
      const std::uint32_t seen = std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 | p[2];
      if (seen != shown[KnownColourAt(x, y)] && ++wrong <= 5) {
        ADD_FAILURE() << "pixel (" << x << ", " << y << "): " << std::hex << seen << " instead of "
                      << shown[KnownColourAt(x, y)];
      }
    }
  }
  EXPECT_EQ(wrong, 0);
}

TEST_F(Screenshot, TextScreenIs640By400AndUnwritableFileFails) {
  const std::string path = PathFor("text.png");
  pc::HeadlessMachine machine;
  machine.Run([&] {
    EXPECT_TRUE(pc::SaveScreenshot(path));
    EXPECT_FALSE(pc::SaveScreenshot(PathFor("no/such/directory/shot.png")));
  });
  const PngImage png = ReadPng(path);
  EXPECT_EQ(png.width, 640);
  EXPECT_EQ(png.height, 400);
}

// ------------------------------------------------------------------ text mode

std::uint8_t* Cell(int column, int row) {
  return pc::TextScreenMemory() + (row * pc::kTextColumns + column) * 2;
}

// Checks one 8 x 16 cell of the picture against its glyph, or against a
// glyph with the cursor's rows filled in.
void ExpectCell(const pc::Picture& picture, int column, int row, std::uint8_t code, std::uint32_t fg,
                std::uint32_t bg, int cursorFirst = 0, int cursorLast = -1) {
  const auto& glyph = pc::TextGlyph(code);
  int mismatches = 0;
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 8; ++x) {
      const bool ink = (glyph[y] & (0x80 >> x)) != 0 || (y >= cursorFirst && y <= cursorLast);
      const std::uint32_t seen = picture.pixels[(row * 16 + y) * picture.width + column * 8 + x];
      if (seen != (ink ? fg : bg)) ++mismatches;
    }
  }
  EXPECT_EQ(mismatches, 0) << "cell (" << column << ", " << row << ") code " << int{code};
}

TEST(TextRender, CellsShowTheirGlyphInForegroundOnBackground) {
  pc::HeadlessMachine machine;
  machine.Run([] {
    LoadKnownDac();
    const std::vector<std::pair<std::uint8_t, std::uint8_t>> cells = {{'A', 0x1E}, {'0', 0x04},  {'g', 0x7C},
                                                                      {'~', 0xF0}, {0xB2, 0x2F}, {' ', 0x61}};
    for (std::size_t i = 0; i < cells.size(); ++i) {
      Cell(static_cast<int>(10 + i), 24)[0] = cells[i].first;
      Cell(static_cast<int>(10 + i), 24)[1] = cells[i].second;
    }
    pc::Picture picture;
    pc::RenderScreen(picture, false);
    ASSERT_EQ(picture.width, 640);
    ASSERT_EQ(picture.height, 400);
    for (std::size_t i = 0; i < cells.size(); ++i) {
      const auto [code, attribute] = cells[i];
      ExpectCell(picture, static_cast<int>(10 + i), 24, code, ShownColour(attribute & 15),
                 ShownColour(attribute >> 4));
    }
  });
}

TEST(TextRender, CursorCoversItsShapesLinesInTheCellsForeground) {
  struct Case {
    std::uint8_t start, end;
    int firstRow, lastRow;  // pixel rows of the 16-row cell; empty when last < first
  };
  const std::vector<Case> cases = {
      {6, 7, 12, 15},                    // the BIOS's underline of an 8-line cell, doubled
      {0, 7, 0, 15},                     // a full block
      {3, 3, 6, 7},   {12, 13, 12, 13},  // beyond line 7 the lines are the 16 rows themselves
      {16, 0, 0, -1},                    // hidden: starts past the cell
      {5, 2, 0, -1},                     // hidden: starts after it ends
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int{c.start} << ".." << int{c.end});
    pc::HeadlessMachine machine;
    machine.Run([&] {
      LoadKnownDac();
      pc::SetCursorShape(c.start, c.end);
      for (char ch : std::string("ab\r\nc")) pc::ConsoleWriteChar(static_cast<std::uint8_t>(ch));
      const pc::CursorPosition at = pc::GetCursorPosition();
      ASSERT_EQ(at.column, 1);
      ASSERT_EQ(at.row, 1);
      Cell(1, 1)[0] = 'x';
      Cell(1, 1)[1] = 0x3A;
      const std::uint32_t fg = ShownColour(0xA), bg = ShownColour(0x3);
      pc::Picture picture;
      pc::RenderScreen(picture, true);
      ExpectCell(picture, 1, 1, 'x', fg, bg, c.firstRow, c.lastRow);
      ExpectCell(picture, 0, 1, 'c', ShownColour(7), ShownColour(0));  // no cursor elsewhere
      pc::RenderScreen(picture, false);                                // the other blink phase
      ExpectCell(picture, 1, 1, 'x', fg, bg);
    });
  }
}

TEST(TextFont, PrintableGlyphsAreDistinctAndOtherCodesShowABox) {
  auto ink = [](const std::array<std::uint8_t, 16>& glyph) {
    int bits = 0;
    for (std::uint8_t row : glyph) bits += std::popcount(row);
    return bits;
  };
  EXPECT_EQ(ink(pc::TextGlyph(' ')), 0);
  std::set<std::array<std::uint8_t, 16>> seen;
  for (int code = 33; code <= 126; ++code) {
    EXPECT_GT(ink(pc::TextGlyph(static_cast<std::uint8_t>(code))), 3) << "code " << code;
    EXPECT_TRUE(seen.insert(pc::TextGlyph(static_cast<std::uint8_t>(code))).second) << "code " << code;
  }
  const auto& box = pc::TextGlyph(0);
  EXPECT_GT(ink(box), 0);
  EXPECT_EQ(seen.count(box), 0u) << "the box looks like no character";
  for (int code : {1, 10, 31, 127, 128, 0xB2, 255}) {
    EXPECT_EQ(pc::TextGlyph(static_cast<std::uint8_t>(code)), box) << "code " << code;
  }
}

// The key is the standard CRC-32 of the red, green and blue bytes: the
// bytes "123456789" give its check value. Kept as colour numbers, the same
// picture has the same key.
TEST(PictureKey, IsTheCrcOfTheRgbBytesForEitherForm) {
  const pc::Picture rgb{3, 1, {0x313233, 0x343536, 0x373839}};
  EXPECT_EQ(pc::PictureKey(rgb), 0xCBF43926u);
  pc::IndexedPicture indexed{3, 1, {2, 0, 1}, {}};
  indexed.colours[2] = 0x313233;
  indexed.colours[0] = 0x343536;
  indexed.colours[1] = 0x373839;
  EXPECT_EQ(pc::PictureKey(indexed), 0xCBF43926u);
  indexed.colours[1] = 0x373838;
  EXPECT_NE(pc::PictureKey(indexed), 0xCBF43926u);
}

}  // namespace
