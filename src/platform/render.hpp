// Turns what the emulated adapter shows into RGB pixels, through the
// attribute controller and the DAC: one routine for every front end, so the
// window, the browser and the headless screenshots show the same picture.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/machine.hpp"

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

// The 16 colours the colour numbers show now, 0x00RRGGBB.
using Colours = std::array<std::uint32_t, 16>;
Colours ScreenColours();

// The same picture kept as colour numbers with the colours they show, so a
// change of colours alone needs nothing converted: the colours are applied
// where the picture is drawn into a window.
struct IndexedPicture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> indices;  // colour numbers 0..15, row by row
  Colours colours{};
};
// What the picture's keeper saw at its last look, to find what changed since.
struct ScreenSeen {
  std::uint8_t mode = 0xFF;  // none yet
  std::array<std::uint8_t, kTextScreenBytes> text{};
  CursorPosition cursor{-1, -1};
  bool cursorShown = false;
  CursorShape cursorShape{0, 0};
  VideoChangeReader video;
};
// Brings the picture up to the screen as it is now, converting only what
// changed since the last look (all of it after a mode set), and returns
// those tiles of 16 x 16 picture pixels. The colours are taken anew each
// time; whether they changed is for the caller to see. Each picture reads
// the machine's record of the video memory's changes with its own seen.
VideoTiles UpdateIndexed(IndexedPicture& picture, ScreenSeen& seen, bool cursorVisible);
// Brings out, the RGB picture a window scales from, up to the indexed one:
// the changed tiles in the picture's colours, or all of it when those
// colours differ from the ones applied last (or the size does). Returns the
// tiles converted.
VideoTiles ApplyIndexed(const IndexedPicture& picture, VideoTiles changed, Colours& applied, Picture& out);

// A picture's key: the CRC-32 of its pixels as red, green and blue bytes,
// row by row, so that a picture can be looked for among many (the tests of
// what a front end shows). The same for a picture kept as colour numbers.
std::uint32_t PictureKey(const Picture& picture);
std::uint32_t PictureKey(const IndexedPicture& picture);

// The 8 x 16 text-mode font: 16 rows of 8 bits, MSB leftmost, for every code
// 0..255 (printable ASCII drawn; other codes show a placeholder box).
const std::array<std::uint8_t, 16>& TextGlyph(std::uint8_t code);

}  // namespace pc
