#include "frontends/shared/changed_areas.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace pc::shared {
namespace {

// Changed tiles in a row of tiles join into
// spans, and spans of the same columns in consecutive rows of tiles into one
// rectangle. Small tiles keep the rectangles tight around a changed cell.
constexpr int kTileWidth = kVideoTileSize, kTileHeight = kVideoTileSize;
// Unchanged tiles between two changed ones that are still covered by one
// span: a few tiles more to scale costs less than one more rectangle.
constexpr int kJoinGap = 2;
// Beyond this many rectangles they become one around them all.
constexpr std::size_t kMaxAreas = 64;
constexpr std::size_t kScreenPixels = static_cast<std::size_t>(kScreenWidth) * kScreenHeight;

}  // namespace

std::vector<Area> TileAreas(const VideoTiles& tiles, int width, int height) {
  std::vector<Area> areas;
  if (width <= 0 || height <= 0) return areas;
  const int tileColumns = std::min(kVideoTileColumns, (width + kTileWidth - 1) / kTileWidth);
  std::vector<Area> open;  // rectangles that the next row of tiles may extend
  std::array<bool, kVideoTileColumns> changed{};
  for (int top = 0, row = 0; top < height && row < kVideoTileRows; top += kTileHeight, ++row) {
    const int bottom = std::min(height, top + kTileHeight);
    for (int t = 0; t < tileColumns; ++t)
      changed[static_cast<std::size_t>(t)] = tiles.test(VideoTileIndex(t, row));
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

VideoTiles CopyChangedTiles(const IndexedPicture& from, VideoTiles changed, IndexedPicture& to) {
  if (to.width != from.width || to.height != from.height || to.indices.size() != from.indices.size()) {
    to.width = from.width;
    to.height = from.height;
    // Room for the largest screen, so a mode set never holds the old copy
    // and the new one at a time.
    if (to.indices.capacity() < kScreenPixels) {
      std::vector<std::uint8_t>().swap(to.indices);
      to.indices.reserve(kScreenPixels);
    }
    to.indices = from.indices;
    to.colours = from.colours;
    changed.set();
    return changed;
  }
  const int columns = std::min(kVideoTileColumns, (from.width + kTileWidth - 1) / kTileWidth);
  const int rows = std::min(kVideoTileRows, (from.height + kTileHeight - 1) / kTileHeight);
  for (int ty = 0; ty < rows; ++ty) {
    for (int tx = 0; tx < columns; ++tx) {
      const std::size_t tile = VideoTileIndex(tx, ty);
      if (!changed.test(tile)) continue;
      // A tile drawn over with what it held (the menu drawn again around its
      // highlight, a score drawn the same) shows nothing new: not presented.
      const int x = tx * kTileWidth;
      const auto width = static_cast<std::size_t>(std::min(kTileWidth, from.width - x));
      bool same = true;
      for (int y = ty * kTileHeight; y < std::min(from.height, (ty + 1) * kTileHeight); ++y) {
        const std::size_t at =
            static_cast<std::size_t>(y) * static_cast<std::size_t>(from.width) + static_cast<std::size_t>(x);
        if (std::memcmp(to.indices.data() + at, from.indices.data() + at, width) == 0) continue;
        std::memcpy(to.indices.data() + at, from.indices.data() + at, width);
        same = false;
      }
      if (same) changed.reset(tile);
    }
  }
  // A change of colours alone (a fade step) copies nothing, yet shows everywhere.
  if (to.colours != from.colours) {
    to.colours = from.colours;
    changed.set();
  }
  return changed;
}

}  // namespace pc::shared
