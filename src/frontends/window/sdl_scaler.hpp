// The picture scaled on the CPU straight into the window's pixels, for
// displays without a GPU: whole scales replicate pixels exactly; uneven
// scales give each window pixel the share of the one or two picture pixels
// it covers, so edges stay sharp and flat areas keep their exact colour. A
// smooth layout blends each window pixel from the two picture pixels whose
// centres lie on either side of its own (linear filtering).
//
// It reads the colour numbers and looks each one's colour up as it writes,
// so a change of colours alone (a fade step) costs one pass over the
// window's pixels and nothing before it.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "frontends/shared/changed_areas.hpp"
#include "frontends/window/sdl_layout.hpp"
#include "platform/render.hpp"

namespace pc::sdl {

// The changed tiles as rectangles, shared with the page.
using shared::Area;
using shared::CopyChangedTiles;
using shared::TileAreas;

class PictureScaler {
 public:
  // Draws the picture at the layout's place into a 0x00RRGGBB buffer of
  // width x height pixels (stride pixels per row), black around it.
  void Draw(const IndexedPicture& picture, const PictureLayout& layout, std::uint32_t* out, int width,
            int height, int stride);

  // The buffer's pixels whose colour comes from the picture's `part`, clipped
  // to the buffer: what must be drawn again when that part changes.
  Area Cover(const IndexedPicture& picture, const PictureLayout& layout, const Area& part, int width,
             int height);

  // Draws only the buffer's pixels in `area`, each exactly as Draw would;
  // `area` lies inside the picture's place.
  void DrawArea(const IndexedPicture& picture, const PictureLayout& layout, std::uint32_t* out, int width,
                int height, int stride, const Area& area);

 private:
  struct Tap {
    int first;
    int second;
    std::uint32_t weight;  // of second, 0..256
  };
  static void Taps(std::vector<Tap>& taps, int destination, int source, bool smooth);
  void EnsureTaps(int pictureWidth, int pictureHeight, const PictureLayout& layout);
  void EnsureColours(const Colours& colours);
  // One picture row widened to the window's columns [from, to) of `into`.
  void Widen(const IndexedPicture& picture, int row, int from, int to, std::uint32_t* into) const;
  // A window row of a picture twice as wide, columns [from, to), straight from its row's numbers.
  void WriteDoubled(const std::uint8_t* numbers, int from, int to, std::uint32_t* row, bool stream) const;

  std::vector<Tap> columns_, rows_;
  int tapsFor_[5] = {0, 0, 0, 0, 0};  // dest width, dest height, source width, source height, smooth
  int wholeColumns_ = 0;              // each picture column this many window columns, none blended; or 0
  std::vector<std::uint32_t> lines_;  // two widened rows, for the rows that blend two
  // The colour of each colour number, ready to be written.
  std::array<std::uint32_t, 256> lookup_{};
  std::array<std::uint64_t, 256> pairs_{};  // two pixels of each, for the doubled picture
  // Four pixels for each two colour numbers (the byte's two halves), each doubled.
  alignas(16) std::array<std::array<std::uint32_t, 4>, 256> quads_{};
  Colours lookedUp_{};
  bool lookupReady_ = false;
};

}  // namespace pc::sdl
