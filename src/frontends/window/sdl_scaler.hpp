// The picture scaled on the CPU straight into the window's pixels, for
// displays without a GPU: whole scales replicate pixels exactly; uneven
// scales give each window pixel the share of the one or two picture pixels
// it covers, so edges stay sharp and flat areas keep their exact colour. A
// smooth layout blends each window pixel from the two picture pixels whose
// centres lie on either side of its own (linear filtering).
#pragma once

#include <cstdint>
#include <vector>

#include "frontends/shared/changed_areas.hpp"
#include "frontends/window/sdl_layout.hpp"
#include "platform/render.hpp"

namespace pc::sdl {

using host::Area;

class PictureScaler {
 public:
  // Draws the picture at the layout's place into a 0x00RRGGBB buffer of
  // width x height pixels (stride pixels per row), black around it.
  void Draw(const Picture& picture, const PictureLayout& layout, std::uint32_t* out, int width, int height,
            int stride);

  // The buffer's pixels whose colour comes from the picture's `part`, clipped
  // to the buffer: what must be drawn again when that part changes.
  Area Cover(const Picture& picture, const PictureLayout& layout, const Area& part, int width, int height);

  // Draws only the buffer's pixels in `area`, each exactly as Draw would;
  // `area` lies inside the picture's place.
  void DrawArea(const Picture& picture, const PictureLayout& layout, std::uint32_t* out, int width,
                int height, int stride, const Area& area);

 private:
  struct Tap {
    int first;
    int second;
    std::uint32_t weight;  // of second, 0..256
  };
  static void Taps(std::vector<Tap>& taps, int destination, int source, bool smooth);
  void EnsureTaps(const Picture& picture, const PictureLayout& layout);

  std::vector<Tap> columns_, rows_;
  int tapsFor_[5] = {0, 0, 0, 0, 0};  // dest width, dest height, source width, source height, smooth
  std::vector<std::uint32_t> line_;
};

}  // namespace pc::sdl
