// The one picture of the screen every front end shows. Colour numbers go
// through the attribute controller's map and then the DAC, so a fade that
// only reloads DAC registers is seen exactly as the program intends.
#include "platform/render.hpp"

#include <algorithm>

#include "platform/machine.hpp"
#include "platform/platform.hpp"
#include "platform/text_cursor.hpp"

namespace pc {
namespace {

constexpr int kCellWidth = 8;
constexpr int kCellHeight = 16;
constexpr int kTextPixelHeight = kTextRows * kCellHeight;  // 400

using Colours = std::array<std::uint32_t, 16>;

Colours CurrentColours() {
  const DacArray& dac = DacRegisters();
  Colours colours{};
  for (std::size_t c = 0; c < colours.size(); ++c) {
    const auto& rgb = dac[kAttributeMap[c]];
    colours[c] = std::uint32_t{WidenDac(rgb[0])} << 16 | std::uint32_t{WidenDac(rgb[1])} << 8 |
                 std::uint32_t{WidenDac(rgb[2])};
  }
  return colours;
}

void RenderGraphics(Picture& out, const Colours& colours) {
  out.width = kScreenWidth;
  out.height = kScreenHeight;
  out.pixels.resize(static_cast<std::size_t>(kScreenWidth) * kScreenHeight);
  const std::uint8_t* video = VideoMemory();
  for (std::size_t i = 0; i < out.pixels.size(); ++i) out.pixels[i] = colours[video[i] & 15];
}

// The pixel rows of a cell the cursor covers, or an empty range. Shapes
// within lines 0..7 are the BIOS's 8-line cell, which this 16-line cell shows
// doubled, so the usual 6..7 stays a slim underline at the bottom; larger
// line numbers address the 16 lines directly.
struct RowRange {
  int first = 0, last = -1;
};
RowRange CursorRows(CursorShape shape) {
  if (!CursorShapeShows(shape)) return {};
  if (shape.endLine < 8) return {shape.startLine * 2, shape.endLine * 2 + 1};
  return {shape.startLine, std::min<int>(shape.endLine, kCellHeight - 1)};
}

void RenderText(Picture& out, const Colours& colours, bool cursorVisible) {
  out.width = kTextColumns * kCellWidth;
  out.height = kTextPixelHeight;
  out.pixels.resize(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height));
  const std::uint8_t* cells = TextScreenMemory();
  for (int row = 0; row < kTextRows; ++row) {
    for (int column = 0; column < kTextColumns; ++column) {
      const std::uint8_t* cell = cells + static_cast<std::ptrdiff_t>(row * kTextColumns + column) * 2;
      const auto& glyph = TextGlyph(cell[0]);
      const std::uint32_t fg = colours[cell[1] & 15];
      const std::uint32_t bg = colours[cell[1] >> 4];
      std::uint32_t* origin = out.pixels.data() + static_cast<std::ptrdiff_t>(row * kCellHeight) * out.width +
                              static_cast<std::ptrdiff_t>(column) * kCellWidth;
      for (int y = 0; y < kCellHeight; ++y) {
        std::uint32_t* line = origin + static_cast<std::ptrdiff_t>(y) * out.width;
        for (int x = 0; x < kCellWidth; ++x)
          line[x] = (glyph[static_cast<std::size_t>(y)] & (0x80 >> x)) ? fg : bg;
      }
    }
  }
  if (!cursorVisible) return;
  const CursorPosition at = GetCursorPosition();
  if (at.column < 0 || at.column >= kTextColumns || at.row < 0 || at.row >= kTextRows) return;
  const RowRange rows = CursorRows(GetCursorShape());
  const std::uint32_t fg = colours[cells[(at.row * kTextColumns + at.column) * 2 + 1] & 15];
  for (int y = rows.first; y <= rows.last; ++y) {
    std::uint32_t* line = out.pixels.data() +
                          static_cast<std::ptrdiff_t>(at.row * kCellHeight + y) * out.width +
                          static_cast<std::ptrdiff_t>(at.column) * kCellWidth;
    std::fill(line, line + kCellWidth, fg);
  }
}

}  // namespace

void RenderScreen(Picture& out, bool cursorVisible) {
  const Colours colours = CurrentColours();
  if (CurrentVideoMode() == kBiosVgaMode) {
    RenderGraphics(out, colours);
  } else {
    RenderText(out, colours, cursorVisible);
  }
}

}  // namespace pc
