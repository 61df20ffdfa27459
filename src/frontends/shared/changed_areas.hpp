// What changed in the picture of the screen, as a few rectangles: a game
// step redraws a handful of cells, and only those need to reach the window
// or the page's canvas again.
#pragma once

#include <vector>

#include "platform/machine.hpp"
#include "platform/render.hpp"

namespace pc::shared {

struct Area {
  int x = 0, y = 0, width = 0, height = 0;
};

// Rectangles (in picture pixels) that together hold every changed tile of a
// picture of the given size (at most the screen's); a little more, never
// less. Nothing when no tile changed.
std::vector<Area> TileAreas(const VideoTiles& tiles, int width, int height);

// Brings `to`, the display thread's own copy of the picture of colour
// numbers, up to `from`, which the program's thread keeps: the changed
// tiles' numbers and the colours. Returns the tiles that show differently
// now: those of them whose numbers differed, or all of them when the
// colours or the size changed.
VideoTiles CopyChangedTiles(const IndexedPicture& from, VideoTiles changed, IndexedPicture& to);

}  // namespace pc::shared
