#include "frontends/window/sdl_changes.hpp"

#include <algorithm>
#include <array>
#include <cstring>

namespace pc::sdl {
namespace {

// Pictures are compared in tiles; changed tiles in a row of tiles join into
// spans, and spans of the same columns in consecutive rows of tiles into one
// rectangle. Small tiles keep the rectangles tight around a changed cell.
constexpr int kTileWidth = 16, kTileHeight = 16;
constexpr int kMaxTileColumns = 128;  // pictures up to 2048 pixels wide
// Unchanged tiles between two changed ones that are still covered by one
// span: a few tiles more to scale costs less than one more rectangle.
constexpr int kJoinGap = 2;
// Beyond this many rectangles they become one around them all.
constexpr std::size_t kMaxAreas = 64;

}  // namespace

std::vector<Area> ChangedAreas(const Picture& before, const Picture& after) {
  std::vector<Area> areas;
  const int width = after.width, height = after.height;
  if (width <= 0 || height <= 0) return areas;
  const int tileColumns = (width + kTileWidth - 1) / kTileWidth;
  if (tileColumns > kMaxTileColumns) {  // not a screen this adapter shows: all of it
    if (before.pixels != after.pixels) areas.push_back({0, 0, width, height});
    return areas;
  }
  std::vector<Area> open;  // rectangles that the next row of tiles may extend
  std::array<bool, kMaxTileColumns> changed{};
  for (int top = 0; top < height; top += kTileHeight) {
    const int bottom = std::min(height, top + kTileHeight);
    std::fill(changed.begin(), changed.begin() + tileColumns, false);
    int marked = 0;
    for (int y = top; y < bottom && marked < tileColumns; ++y) {
      const std::uint32_t* a = before.pixels.data() + static_cast<std::ptrdiff_t>(y) * width;
      const std::uint32_t* b = after.pixels.data() + static_cast<std::ptrdiff_t>(y) * width;
      if (std::memcmp(a, b, sizeof(std::uint32_t) * static_cast<std::size_t>(width)) == 0) continue;
      for (int t = 0; t < tileColumns; ++t) {
        if (changed[static_cast<std::size_t>(t)]) continue;
        const int x = t * kTileWidth, n = std::min(kTileWidth, width - x);
        if (std::memcmp(a + x, b + x, sizeof(std::uint32_t) * static_cast<std::size_t>(n)) != 0) {
          changed[static_cast<std::size_t>(t)] = true;
          ++marked;
        }
      }
    }
    // This row of tiles' spans, each continuing an open rectangle of the
    // same columns or starting a new one.
    std::vector<Area> next;
    for (int t = 0; t < tileColumns;) {
      if (!changed[static_cast<std::size_t>(t)]) {
        ++t;
        continue;
      }
      int last = t;
      for (int u = t + 1; u < tileColumns && u <= last + kJoinGap + 1; ++u) {
        if (changed[static_cast<std::size_t>(u)]) last = u;
      }
      const int x = t * kTileWidth, right = std::min(width, (last + 1) * kTileWidth);
      auto same = std::find_if(open.begin(), open.end(),
                               [&](const Area& a) { return a.x == x && a.width == right - x; });
      if (same != open.end()) {
        same->height = bottom - same->y;
        next.push_back(*same);
        open.erase(same);
      } else {
        next.push_back({x, top, right - x, bottom - top});
      }
      t = last + 1;
    }
    areas.insert(areas.end(), open.begin(), open.end());  // ended above this row
    open.swap(next);
  }
  areas.insert(areas.end(), open.begin(), open.end());
  if (areas.size() > kMaxAreas) {
    int left = width, top = height, right = 0, bottom = 0;
    for (const Area& a : areas) {
      left = std::min(left, a.x);
      top = std::min(top, a.y);
      right = std::max(right, a.x + a.width);
      bottom = std::max(bottom, a.y + a.height);
    }
    areas.assign(1, Area{left, top, right - left, bottom - top});
  }
  return areas;
}

}  // namespace pc::sdl
