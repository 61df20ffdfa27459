// What changed between two pictures of the screen, as a few rectangles: a
// game step redraws a handful of cells, and only those need to reach the
// window again.
#pragma once

#include <vector>

#include "platform/render.hpp"

namespace pc::sdl {

struct Area {
  int x = 0, y = 0, width = 0, height = 0;
};

// Rectangles (in picture pixels) that together hold every pixel in which
// `after` differs from `before`; a little more, never less. The two pictures
// must be of the same size. Nothing when they are equal.
std::vector<Area> ChangedAreas(const Picture& before, const Picture& after);

}  // namespace pc::sdl
