// The VGA screen as the terminal's picture encoders take it: colour numbers
// and the 16 colours they show as, and the two ways it is made smaller for a
// terminal it does not fit.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace pc::term {

// Where pixel (x, y) of a picture width pixels wide lies, counted in size_t.
constexpr std::size_t PixelIndex(int x, int y, int width) {
  return static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x);
}

struct IndexedPicture {
  int width = 0, height = 0;
  std::vector<std::uint8_t> pixels;         // colour numbers 0..15, row by row
  std::array<std::uint32_t, 16> colours{};  // 0xRRGGBB of each colour number
  std::uint32_t At(int x, int y) const { return colours[pixels[PixelIndex(x, y, width)] & 15]; }
};

// The VGA screen now: video memory through the attribute map and the DAC.
IndexedPicture CaptureVgaPicture();

// The smallest whole step k >= 1 at which width / k x height / k fits the
// available pixels (k = 1 when they are unknown, 0 or less).
int WholeStepToFit(int width, int height, int availableWidth, int availableHeight);
// Every k x k block becomes one pixel of the colour number most frequent in
// it (the lowest of equally frequent ones), so the picture keeps its 16
// colours, thin lines survive where they dominate, and nothing is blurred.
IndexedPicture ReduceByWholeStep(const IndexedPicture& picture, int k);
// Scaled to width x height by area: every output pixel is the mean colour of
// the part of the picture it covers, fractions of pixels weighted.
std::vector<std::uint32_t> ScaleByArea(const IndexedPicture& picture, int width, int height);

}  // namespace pc::term
