/*
 * Works out the picture's size and cell position for one drawing mode, and words the request shown
 * when the terminal is too small. LayoutPicture hands blocks to LayoutBlocks; for kitty and sixel
 * it measures the room in pixels, narrows it by one limit after another, lets FitPicture choose
 * the size, then turns that size back into cells to centre it. Nothing is kept between calls.
 */
#include "frontends/terminal/terminal_layout.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "frontends/terminal/block_encoder.hpp"
#include "platform/language.hpp"

namespace pc::term {
namespace {

// Rounds up, so a partly covered cell counts whole: 641 pixels in cells of 8 give 81. Needs a of 0
// or more and b above 0.
int CeilDiv(int a, int b) {
  return (a + b - 1) / b;
}

std::string Format(const char* pattern, int columns, int rows) {
  char text[96];
  std::snprintf(text, sizeof text, pattern, columns, rows);
  return text;
}

}  // namespace

PictureLayout LayoutPicture(GraphicsMode mode, int width, int height, const TerminalRoom& room) {
  PictureLayout layout;
  if (mode == GraphicsMode::Blocks) {
    const BlockLayout blocks = LayoutBlocks(room.columns, room.rows);
    layout.leftColumn = blocks.leftColumn;
    layout.topRow = blocks.topRow;
    layout.fits = blocks.fits;
    layout.neededColumns = kBlockMinColumns;
    layout.neededRows = kBlockMinRows;
    return layout;
  }
  const bool known = room.cellWidth > 0 && room.cellHeight > 0;
  layout.cellWidth = known ? room.cellWidth : kDefaultCellWidth;
  layout.cellHeight = known ? room.cellHeight : kDefaultCellHeight;
  const int freeRows = mode == GraphicsMode::Sixel || room.statusLine ? 1 : 0;
  // An untold cell size makes its product 0; the room is then ignored and the picture keeps its
  // own size.
  int roomWidth = std::min(room.cellWidth * room.columns, kMaxRoomPixels),
      roomHeight = std::min(room.cellHeight * (room.rows - freeRows), kMaxRoomPixels);
  int maxWidth = room.maxWidth, maxHeight = room.maxHeight;
  if (mode == GraphicsMode::Sixel && (maxWidth <= 0 || maxHeight <= 0))
    maxWidth = maxHeight = kAssumedSixelLimit;
  if (maxWidth > 0 && maxHeight > 0) {
    roomWidth = std::min(roomWidth, maxWidth);
    roomHeight = std::min(roomHeight, maxHeight);
  }
  const long long mostPixels = kMaxPictureBytes / kPictureBytesPerPixel;
  // A room of 8192 x 8192 is 16 times the 4194304 pixels allowed, so shrink is 0.25 and each side
  // becomes 2048. The square root cuts both sides alike, which keeps the room's shape.
  if (static_cast<long long>(roomWidth) * roomHeight > mostPixels) {
    const double shrink =
        std::sqrt(static_cast<double>(mostPixels) / (static_cast<double>(roomWidth) * roomHeight));
    roomWidth = static_cast<int>(roomWidth * shrink);
    roomHeight = static_cast<int>(roomHeight * shrink);
  }
  layout.size = known ? FitPicture(width, height, roomWidth, roomHeight) : PictureSize{width, height};
  // The smallest terminal: half the screen each way, and the free row.
  layout.neededColumns = CeilDiv(width / 2, layout.cellWidth);
  layout.neededRows = CeilDiv(height / 2, layout.cellHeight) + (mode == GraphicsMode::Sixel ? 1 : 0);
  // Doubling the shown size avoids the fraction that halving an odd size would drop.
  layout.fits = !known || (layout.size.width * 2 >= width && layout.size.height * 2 >= height);
  const int usedColumns = CeilDiv(layout.size.width, layout.cellWidth);
  const int usedRows = CeilDiv(layout.size.height, layout.cellHeight);
  // kitty places an image of unknown cell size at the top left, as it
  // cannot be centred; sixel centres it by the usual cell.
  if (known || mode == GraphicsMode::Sixel) {
    layout.leftColumn = std::max(0, (room.columns - usedColumns) / 2);
    layout.topRow = std::max(0, (room.rows - freeRows - usedRows) / 2);
  }
  return layout;
}

std::string EnlargeRequest(int columns, int rows) {
  if (GetLanguage() == Language::English) {
    return "\x1b[0m\x1b[2J\x1b[1;1H" + Format(kEnlargeRequestEnglish, columns, rows);
  }
  return "\x1b[0m\x1b[2J\x1b[1;1H" + Format(kEnlargeRequestCzech, columns, rows) + "\x1b[2;1H" +
         Format(kEnlargeRequestEnglish, columns, rows);
}

}  // namespace pc::term
