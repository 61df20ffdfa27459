// The one picture of the screen every front end shows. Colour numbers go
// through the attribute controller's map and then the DAC, so a fade that
// only reloads DAC registers is seen exactly as the program intends.
#include "platform/render.hpp"

#include <algorithm>
#include <cstring>

#include "platform/machine.hpp"
#include "platform/platform.hpp"
#include "platform/text_cursor.hpp"

namespace pc {
namespace {

constexpr int kCellWidth = 8;
constexpr int kCellHeight = 16;
constexpr int kTextPixelWidth = kTextColumns * kCellWidth;  // 640
constexpr int kTextPixelHeight = kTextRows * kCellHeight;   // 400
constexpr int kCellsPerTile = kVideoTileSize / kCellWidth;  // a tile is two cells across, one down
// Pixels of the largest screen, the graphics one.
constexpr std::size_t kLargestPicture = static_cast<std::size_t>(kScreenWidth) * kScreenHeight;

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

// One text cell into a picture of the text screen's size, each pixel as
// colourOf gives its colour number: RGB for the picture, the number itself
// for the indexed one.
template <typename Pixel, typename ColourOf>
void DrawCell(Pixel* pixels, const std::uint8_t* cells, int column, int row, ColourOf colourOf) {
  const std::uint8_t* cell = cells + static_cast<std::ptrdiff_t>(row * kTextColumns + column) * 2;
  const auto& glyph = TextGlyph(cell[0]);
  const Pixel fg = colourOf(cell[1] & 15);
  const Pixel bg = colourOf(cell[1] >> 4);
  Pixel* origin = pixels + static_cast<std::ptrdiff_t>(row * kCellHeight) * kTextPixelWidth +
                  static_cast<std::ptrdiff_t>(column) * kCellWidth;
  for (int y = 0; y < kCellHeight; ++y) {
    Pixel* line = origin + static_cast<std::ptrdiff_t>(y) * kTextPixelWidth;
    for (int x = 0; x < kCellWidth; ++x)
      line[x] = (glyph[static_cast<std::size_t>(y)] & (0x80 >> x)) ? fg : bg;
  }
}

// Whether the cursor shows at all in this phase, and where.
bool CursorShown(bool cursorVisible, CursorPosition& at) {
  if (!cursorVisible) return false;
  at = GetCursorPosition();
  return at.column >= 0 && at.column < kTextColumns && at.row >= 0 && at.row < kTextRows;
}

template <typename Pixel, typename ColourOf>
void DrawCursor(Pixel* pixels, const std::uint8_t* cells, CursorPosition at, ColourOf colourOf) {
  const RowRange rows = CursorRows(GetCursorShape());
  const Pixel fg = colourOf(cells[(at.row * kTextColumns + at.column) * 2 + 1] & 15);
  for (int y = rows.first; y <= rows.last; ++y) {
    Pixel* line = pixels + static_cast<std::ptrdiff_t>(at.row * kCellHeight + y) * kTextPixelWidth +
                  static_cast<std::ptrdiff_t>(at.column) * kCellWidth;
    std::fill(line, line + kCellWidth, fg);
  }
}

template <typename Pixel, typename ColourOf>
void DrawTextScreen(Pixel* pixels, bool cursorVisible, ColourOf colourOf) {
  const std::uint8_t* cells = TextScreenMemory();
  for (int row = 0; row < kTextRows; ++row) {
    for (int column = 0; column < kTextColumns; ++column) DrawCell(pixels, cells, column, row, colourOf);
  }
  CursorPosition at{};
  if (CursorShown(cursorVisible, at)) DrawCursor(pixels, cells, at, colourOf);
}

void Size(int& width, int& height, bool graphics) {
  width = graphics ? kScreenWidth : kTextPixelWidth;
  height = graphics ? kScreenHeight : kTextPixelHeight;
}

}  // namespace

Colours ScreenColours() {
  const DacArray& dac = DacRegisters();
  Colours colours{};
  for (std::size_t c = 0; c < colours.size(); ++c) {
    const auto& rgb = dac[kAttributeMap[c]];
    colours[c] = std::uint32_t{WidenDac(rgb[0])} << 16 | std::uint32_t{WidenDac(rgb[1])} << 8 |
                 std::uint32_t{WidenDac(rgb[2])};
  }
  return colours;
}

void RenderScreen(Picture& out, bool cursorVisible) {
  const Colours colours = ScreenColours();
  const bool graphics = CurrentVideoMode() == kBiosVgaMode;
  Size(out.width, out.height, graphics);
  out.pixels.resize(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height));
  if (graphics) {
    const std::uint8_t* video = VideoMemory();
    for (std::size_t i = 0; i < out.pixels.size(); ++i) out.pixels[i] = colours[video[i] & 15];
  } else {
    DrawTextScreen(out.pixels.data(), cursorVisible,
                   [&colours](int c) { return colours[static_cast<std::size_t>(c)]; });
  }
}

VideoTiles UpdateIndexed(IndexedPicture& picture, ScreenSeen& seen, bool cursorVisible) {
  const bool graphics = CurrentVideoMode() == kBiosVgaMode;
  const auto number = [](int c) { return static_cast<std::uint8_t>(c); };
  picture.colours = ScreenColours();
  VideoTiles changed = TakeVideoChanges(seen.video);
  const std::uint8_t* cells = TextScreenMemory();
  CursorPosition cursor{-1, -1};
  const bool cursorShown = !graphics && CursorShown(cursorVisible, cursor);
  const CursorShape shape = GetCursorShape();
  const bool whole = seen.mode != CurrentVideoMode() || picture.indices.empty();
  if (whole) {
    // A new mode (or the first look): all of it.
    Size(picture.width, picture.height, graphics);
    const std::size_t size =
        static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height);
    // Room for the largest screen from the first look on, so a mode set
    // never holds the old picture and the new one at a time; the room a
    // smaller screen leaves is never touched.
    picture.indices.reserve(kLargestPicture);
    picture.indices.assign(size, 0);
    changed.set();
    if (graphics) {
      const std::uint8_t* video = VideoMemory();
      for (std::size_t i = 0; i < picture.indices.size(); ++i) picture.indices[i] = video[i] & 15;
    } else {
      DrawTextScreen(picture.indices.data(), cursorVisible, number);
    }
  } else if (graphics) {
    // Only the tiles drawn into.
    const std::uint8_t* video = VideoMemory();
    for (std::size_t t = 0; t < changed.size(); ++t) {
      if (!changed.test(t)) continue;
      const int x = static_cast<int>(t % kVideoTileColumns) * kVideoTileSize;
      const int y = static_cast<int>(t / kVideoTileColumns) * kVideoTileSize;
      for (int row = y; row < y + kVideoTileSize; ++row) {
        const std::size_t at = static_cast<std::size_t>(row) * kScreenWidth + static_cast<std::size_t>(x);
        for (std::size_t i = at; i < at + kVideoTileSize; ++i) picture.indices[i] = video[i] & 15;
      }
    }
  } else {
    // The text screen is written straight into memory: the cells that differ
    // from the last look, and the cells the cursor left and came to.
    changed.reset();
    const bool cursorMoved = cursorShown != seen.cursorShown || cursor.column != seen.cursor.column ||
                             cursor.row != seen.cursor.row || shape.startLine != seen.cursorShape.startLine ||
                             shape.endLine != seen.cursorShape.endLine;
    for (int row = 0; row < kTextRows; ++row) {
      for (int column = 0; column < kTextColumns; ++column) {
        const std::size_t at = static_cast<std::size_t>(row * kTextColumns + column) * 2;
        const bool cursorCell =
            cursorMoved && ((seen.cursorShown && seen.cursor.column == column && seen.cursor.row == row) ||
                            (cursorShown && cursor.column == column && cursor.row == row));
        if (!cursorCell && cells[at] == seen.text[at] && cells[at + 1] == seen.text[at + 1]) continue;
        DrawCell(picture.indices.data(), cells, column, row, number);
        changed.set(VideoTileIndex(column / kCellsPerTile, row));
      }
    }
    if (cursorShown) {
      // Drawn again over its cell whenever that cell was.
      const std::size_t tile = VideoTileIndex(cursor.column / kCellsPerTile, cursor.row);
      if (changed.test(tile)) DrawCursor(picture.indices.data(), cells, cursor, number);
    }
  }
  seen.mode = CurrentVideoMode();
  std::memcpy(seen.text.data(), cells, seen.text.size());
  seen.cursor = cursor;
  seen.cursorShown = cursorShown;
  seen.cursorShape = shape;
  return changed;
}

VideoTiles ApplyIndexed(const IndexedPicture& picture, VideoTiles changed, Colours& applied, Picture& out) {
  if (out.width != picture.width || out.height != picture.height ||
      out.pixels.size() != picture.indices.size()) {
    out.width = picture.width;
    out.height = picture.height;
    out.pixels.reserve(kLargestPicture);  // one picture at a time, as above
    out.pixels.assign(picture.indices.size(), 0);
    changed.set();
  }
  if (picture.colours != applied) {
    applied = picture.colours;
    changed.set();
  }
  if (changed.all()) {
    // A change of colours: every pixel, in one pass.
    for (std::size_t i = 0; i < out.pixels.size(); ++i) out.pixels[i] = picture.colours[picture.indices[i]];
    return changed;
  }
  const VideoTiles& tiles = changed;
  const int columns = (picture.width + kVideoTileSize - 1) / kVideoTileSize;
  const int rows = (picture.height + kVideoTileSize - 1) / kVideoTileSize;
  for (int ty = 0; ty < rows; ++ty) {
    for (int tx = 0; tx < columns; ++tx) {
      if (!tiles.test(VideoTileIndex(tx, ty))) continue;
      const int width = std::min(kVideoTileSize, picture.width - tx * kVideoTileSize);
      for (int y = ty * kVideoTileSize; y < std::min(picture.height, (ty + 1) * kVideoTileSize); ++y) {
        const std::size_t at = static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.width) +
                               static_cast<std::size_t>(tx * kVideoTileSize);
        for (std::size_t i = at; i < at + static_cast<std::size_t>(width); ++i)
          out.pixels[i] = picture.colours[picture.indices[i]];
      }
    }
  }
  return changed;
}

namespace {

constexpr std::array<std::uint32_t, 256> kCrcTable = [] {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}();

// The key of the pixels rgb(0) .. rgb(count - 1), each 0x00RRGGBB.
template <typename Rgb>
std::uint32_t RgbKey(std::size_t count, Rgb rgb) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint32_t p = rgb(i);
    for (const int shift : {16, 8, 0}) crc = kCrcTable[(crc ^ (p >> shift)) & 0xFF] ^ (crc >> 8);
  }
  return ~crc;
}

}  // namespace

std::uint32_t PictureKey(const Picture& picture) {
  return RgbKey(picture.pixels.size(), [&](std::size_t i) { return picture.pixels[i]; });
}

std::uint32_t PictureKey(const IndexedPicture& picture) {
  return RgbKey(picture.indices.size(),
                [&](std::size_t i) { return picture.colours[picture.indices[i] & 15]; });
}

}  // namespace pc
