/*
 * Turns the scaled picture into terminal escape sequences that redraw the cells whose two colours
 * differ from those last sent. Update lays the picture out, gets one mean colour per half cell
 * from KeptPictures, marks the cells that the changed rectangles reach, and writes those that
 * differ. The colours and layout sent are remembered between calls, so each returned string has to
 * reach the terminal, in order. When something else has drawn there, Reset makes the next call
 * send every cell.
 */
#include "frontends/terminal/block_encoder.hpp"

#include <algorithm>
#include <cstdlib>

#include "frontends/terminal/terminal_layout.hpp"

namespace pc::term {
namespace {

constexpr int kCubeLevels[6] = {0, 95, 135, 175, 215, 255};
constexpr char kUpperHalf[] = "\xe2\x96\x80";  // U+2580

int Distance(std::uint32_t a, std::uint32_t b) {
  const int dr = static_cast<int>(a >> 16 & 255) - static_cast<int>(b >> 16 & 255);
  const int dg = static_cast<int>(a >> 8 & 255) - static_cast<int>(b >> 8 & 255);
  const int db = static_cast<int>(a & 255) - static_cast<int>(b & 255);
  return dr * dr + dg * dg + db * db;
}

int NearestLevel(int v) {
  int best = 0;
  for (int i = 1; i < 6; ++i) {
    // The strict comparison gives a tie to the lower level: 115 is 20 away from both 95 and 135,
    // and becomes 95.
    if (std::abs(kCubeLevels[i] - v) < std::abs(kCubeLevels[best] - v)) best = i;
  }
  return best;
}

// Gives only the parameters, without the escape around them, so that Update can join a foreground
// and a background in one sequence. c is a palette index unless trueColour is set, then it is
// 0xRRGGBB.
std::string Colour(bool foreground, std::uint32_t c, bool trueColour) {
  if (!trueColour) return std::string(foreground ? "38;5;" : "48;5;") + std::to_string(c);
  return std::string(foreground ? "38;2;" : "48;2;") + std::to_string(c >> 16 & 255) + ';' +
         std::to_string(c >> 8 & 255) + ';' + std::to_string(c & 255);
}

}  // namespace

std::uint32_t Palette256(int index) {
  if (index >= 232) {
    const auto v = static_cast<std::uint32_t>(8 + (index - 232) * 10);
    return v << 16 | v << 8 | v;
  }
  // Takes entries from 16 up, as a lower one would make i negative. Entry 196 gives i = 180, so
  // levels 5, 0 and 0: pure red, 0xff0000.
  const int i = index - 16;
  return static_cast<std::uint32_t>(kCubeLevels[i / 36]) << 16 |
         static_cast<std::uint32_t>(kCubeLevels[i / 6 % 6]) << 8 |
         static_cast<std::uint32_t>(kCubeLevels[i % 6]);
}

int Nearest256(std::uint32_t rgb) {
  const int r = static_cast<int>(rgb >> 16 & 255), g = static_cast<int>(rgb >> 8 & 255),
            b = static_cast<int>(rgb & 255);
  const int cube = 16 + 36 * NearestLevel(r) + 6 * NearestLevel(g) + NearestLevel(b);
  // Subtracting 3 before the division rounds to the nearest grey step: an average of 128 gives
  // step 12, entry 244, which is exactly 128. The clamp keeps the brightest averages on the last
  // entry.
  const int grey = 232 + std::clamp(((r + g + b) / 3 - 3) / 10, 0, 23);
  return Distance(rgb, Palette256(grey)) < Distance(rgb, Palette256(cube)) ? grey : cube;
}

BlockLayout LayoutBlocks(int terminalColumns, int terminalRows, int sourceWidth, int sourceHeight) {
  BlockLayout layout;
  if (terminalColumns < kBlockMinColumns || terminalRows < kBlockMinRows) return layout;
  // A cell is about twice as high as wide, so its two halves are about
  // square: 4:3 is columns : rows * 2, exactly so in steps of 8 x 3 cells.
  // Beyond a pixel a half, the source has nothing more to show.
  const int steps =
      std::max(std::min({terminalColumns / 8, terminalRows / 3, sourceWidth / 8, sourceHeight / 6}),
               std::min(kBlockMinColumns / 8, kBlockMinRows / 3));
  // A terminal of 200 x 50 with a 640 x 480 source gives 16 steps, limited by the rows: 128 x 48
  // cells, or 128 x 96 pixels, starting at column 36 and row 1.
  layout.columns = steps * 8;
  layout.rows = steps * 3;
  layout.leftColumn = (terminalColumns - layout.columns) / 2;
  layout.topRow = (terminalRows - layout.rows) / 2;
  layout.fits = true;
  return layout;
}

std::string BlockEncoder::Update(KeptPictures& pictures, int terminalColumns, int terminalRows,
                                 bool trueColour) {
  const IndexedPicture& picture = pictures.Screen();
  const BlockLayout layout = LayoutBlocks(terminalColumns, terminalRows, picture.width, picture.height);
  const bool whole = !valid_ || layout.columns != shownLayout_.columns || layout.rows != shownLayout_.rows ||
                     layout.leftColumn != shownLayout_.leftColumn || layout.topRow != shownLayout_.topRow ||
                     layout.fits != shownLayout_.fits || trueColour != shownTrueColour_;
  std::string out;
  if (!layout.fits) {
    if (whole) out = EnlargeRequest(kBlockMinColumns, kBlockMinRows);
    shownLayout_ = layout;
    valid_ = true;
    return out;
  }
  // A layout or colour mode that replaces a shown one clears the old picture first. The attributes
  // are reset before that, as an erase may fill with the current background.
  if (whole && valid_) out += "\x1b[0m\x1b[2J";
  std::vector<PixelRect> changed;
  const std::vector<std::uint32_t>& means = pictures.Means(layout.columns, layout.rows * 2, changed);
  const std::size_t cells = PixelIndex(0, layout.rows, layout.columns);
  // A resize can move the picture without changing its size; no rectangle is reported then, so a
  // whole redraw marks every cell itself.
  reached_.assign(cells, whole);
  for (const PixelRect& r : changed) {
    // Rounds outwards to whole cells: pixel rows 3 to 5 (y1 = 6) reach cell rows 1 and 2.
    for (int row = r.y0 / 2; row < (r.y1 + 1) / 2; ++row) {
      for (int column = r.x0; column < r.x1; ++column)
        reached_[PixelIndex(column, row, layout.columns)] = true;
    }
  }
  auto colour = [&](std::size_t at) {
    return trueColour ? means[at] : static_cast<std::uint32_t>(Nearest256(means[at]));
  };
  shown_.resize(means.size());
  // No 24-bit colour or palette index has this value, so the first cell written sets both colours.
  std::uint32_t fg = ~0u, bg = ~0u;
  for (int row = 0; row < layout.rows; ++row) {
    bool cursorHere = false;  // the cursor is right after the last cell written
    for (int column = 0; column < layout.columns; ++column) {
      if (!reached_[PixelIndex(column, row, layout.columns)]) {
        cursorHere = false;
        continue;
      }
      const std::size_t top = PixelIndex(column, row * 2, layout.columns);
      const std::size_t bottom = top + static_cast<std::size_t>(layout.columns);
      const std::uint32_t upper = colour(top), lower = colour(bottom);
      // On a whole redraw shown_ may still hold colours from another layout or colour mode, so it
      // is not compared.
      if (!whole && shown_[top] == upper && shown_[bottom] == lower) {
        cursorHere = false;
        continue;
      }
      if (!cursorHere) {
        out += "\x1b[" + std::to_string(layout.topRow + row + 1) + ';' +
               std::to_string(layout.leftColumn + column + 1) + 'H';
        cursorHere = true;
      }
      std::string sgr;
      if (upper != fg) sgr += Colour(true, fg = upper, trueColour);
      if (lower != bg) {
        if (!sgr.empty()) sgr += ';';
        sgr += Colour(false, bg = lower, trueColour);
      }
      if (!sgr.empty()) out += "\x1b[" + sgr + 'm';
      out += kUpperHalf;
      shown_[top] = upper;
      shown_[bottom] = lower;
    }
  }
  if (!out.empty()) out += "\x1b[0m";
  shownLayout_ = layout;
  shownTrueColour_ = trueColour;
  valid_ = true;
  return out;
}

}  // namespace pc::term
