// The picture in character cells: each cell an upper half block whose
// foreground is the upper pixel and background the lower one, in 24-bit
// colour or the nearest of the 256-colour palette. The picture is scaled by
// area to the largest 4:3 size the terminal holds, centred; only the cells
// the screen's changes reach are looked at again, and of those only the ones
// whose colours changed are sent.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "frontends/terminal/kept_pictures.hpp"

namespace pc::term {

// The smallest terminal the picture is drawn in: 80 x 60 half-block pixels,
// an eighth of 640 x 480 each way.
inline constexpr int kBlockMinColumns = 80;
inline constexpr int kBlockMinRows = 30;

struct BlockLayout {
  int columns = 0, rows = 0;       // cells the picture takes (rows * 2 pixels high)
  int leftColumn = 0, topRow = 0;  // 0-based
  bool fits = false;               // false: the terminal is smaller than 80 x 30
};
// The picture never takes more cells than a source of sourceWidth x
// sourceHeight pixels has pixels, so a huge terminal costs no more memory.
BlockLayout LayoutBlocks(int terminalColumns, int terminalRows, int sourceWidth = 640,
                         int sourceHeight = 480);

class BlockEncoder {
 public:
  std::string Update(KeptPictures& pictures, int terminalColumns, int terminalRows, bool trueColour);
  void Reset() { valid_ = false; }

 private:
  std::vector<std::uint32_t> shown_;  // two colours per cell, as sent
  std::vector<bool> reached_;         // cells the changes reach, this time
  BlockLayout shownLayout_;
  bool shownTrueColour_ = true;
  bool valid_ = false;
};

// The 256-colour palette's entry nearest to a colour: of the 6 x 6 x 6 cube
// (16..231) and the grey ramp (232..255), whose colours every terminal agrees on.
int Nearest256(std::uint32_t rgb);
std::uint32_t Palette256(int index);

}  // namespace pc::term
