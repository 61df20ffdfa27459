// Turns what the emulated adapter shows into RGB pixels, through the
// attribute controller and the DAC: one routine for every front end, so the
// window, the browser and the headless screenshots show the same picture.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace pc {

// 6-bit DAC value widened to 8 bits as v * 4 + v / 16.
constexpr std::uint8_t WidenDac(std::uint8_t v) {
  return static_cast<std::uint8_t>((v & 63) * 4 + (v & 63) / 16);
}

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;  // 0x00RRGGBB, row by row
};

// The current screen: 640 x 480 in the graphics mode, 640 x 400 (80 x 25
// cells of 8 x 16) in the text mode. cursorVisible is the blink phase.
void RenderScreen(Picture& out, bool cursorVisible);

// The 8 x 16 text-mode font: 16 rows of 8 bits, MSB leftmost, for every code
// 0..255 (printable ASCII drawn; other codes show a placeholder box).
const std::array<std::uint8_t, 16>& TextGlyph(std::uint8_t code);

}  // namespace pc
