// Where the VGA's picture goes in the terminal and at what size, for each
// way of drawing it, and what the terminal says when it is too small for it.
// The writer thread draws by it; the program's thread asks it whether the
// picture fits, and holds the machine while it does not.
#pragma once

#include <string>

#include "frontends/terminal/terminal_picture.hpp"
#include "frontends/terminal/terminal_query.hpp"

namespace pc::term {

// The cell size pictures are placed by where the terminal does not tell it.
inline constexpr int kDefaultCellWidth = 8, kDefaultCellHeight = 16;
inline constexpr int kAssumedSixelLimit = 1000;
// The most room in pixels a picture is enlarged into, whatever the terminal
// claims: beyond an 8K screen, and small enough that the picture stays a
// few hundred megabytes at most.
inline constexpr int kMaxRoomPixels = 8192;
// And the most memory a picture may take: the writer keeps it whole, a raw
// copy of what changed and its encoded forms, at most about
// kPictureBytesPerPixel a pixel, so a picture is held to
// kMaxPictureBytes / kPictureBytesPerPixel pixels (about 2300 x 1730).
inline constexpr long long kMaxPictureBytes = 64LL << 20;
inline constexpr long long kPictureBytesPerPixel = 16;

struct PictureLayout {
  PictureSize size;                       // the picture's size in pixels (kitty, sixel)
  int cellWidth = 0, cellHeight = 0;      // what placement counts with (sixel: never 0)
  int leftColumn = 0, topRow = 0;         // 0-based cell of the picture's top left
  bool fits = true;                       // false: the terminal is too small for it
  int neededColumns = 0, neededRows = 0;  // the smallest terminal it fits
};

// The terminal as the picture is laid out in it.
struct TerminalRoom {
  int columns = 0, rows = 0;
  int cellWidth = 0, cellHeight = 0;  // pixels, 0 when not told
  // The largest image the terminal draws, where more than 0; a sixel
  // terminal that does not tell it is taken to draw up to
  // kAssumedSixelLimit each way, xterm's default (it drops larger images).
  int maxWidth = 0, maxHeight = 0;
  bool statusLine = false;  // the bottom row shows the status line
};

// kitty and sixel: the picture at the size FitPicture gives for the
// terminal's cells, centred by cells; too small below half the screen's size
// each way. The bottom row is left free for sixel (an image that reaches it
// scrolls the screen) and for kitty while the status line shows (kitty draws
// its images over the text). Unknown cell sizes leave the picture at its own
// size. Blocks: LayoutBlocks, too small below 80 x 30 cells.
PictureLayout LayoutPicture(GraphicsMode mode, int width, int height, const TerminalRoom& room);

// The request to enlarge a terminal smaller than columns x rows, in Czech
// and in English on the first two lines of a cleared screen (in English
// alone on the first for the English game).
std::string EnlargeRequest(int columns, int rows);
inline constexpr char kEnlargeRequestCzech[] = "Zvetsete terminal alespon na %d x %d znaku.";
inline constexpr char kEnlargeRequestEnglish[] = "Enlarge the terminal to at least %d x %d characters.";

}  // namespace pc::term
