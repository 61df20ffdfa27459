// The picture as sixel images in its colour registers. The picture is cut
// into bands of whole text rows (sixel images are placed at the cursor, which
// moves by cells); only the bands that changed are sent again.
#pragma once

#include <string>
#include <vector>

#include "frontends/terminal/terminal_picture.hpp"

namespace pc::term {

struct SixelPlacement {
  int cellHeight = 0;  // pixels per text row: the bands' height
  int topRow = 0;      // 0-based text row of the picture's top
  int leftColumn = 0;  // 0-based column of its left edge
};

class SixelEncoder {
 public:
  // The bands the changed rectangles touch (all of them after Reset, at a
  // new size or placement).
  std::string Update(const IndexedPicture& picture, const SixelPlacement& placement,
                     const std::vector<PixelRect>& changed);
  void Reset() { valid_ = false; }

 private:
  PictureSize shown_;
  SixelPlacement shownPlacement_;
  bool valid_ = false;
};

// One sixel image of the picture's rows [y0, y1): the registers it uses, then the
// rows six at a time, every colour run-length encoded. Pixels beyond y1 in
// the last six are left transparent, so the band covers only its own rows.
std::string SixelImage(const IndexedPicture& picture, int y0, int y1);

}  // namespace pc::term
