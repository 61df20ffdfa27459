/*
 * Fills the platform's video or text memory directly with fixed patterns, so equal calls give
 * equal pictures wherever they run. The graphics changes build on each other: the full screen must
 * be drawn first and the steps replayed in order, because earlier boxes and DAC values stay.
 */
#include "test_screens.hpp"

#include <cstdint>
#include <string_view>

#include "platform/platform.hpp"

namespace e2e {

void DrawGraphicsTestScreen() {
  pc::SetVideoMode(pc::kBiosVgaMode);
  std::uint8_t* video = pc::VideoMemory();
  for (int y = 0; y < pc::kScreenHeight; ++y) {
    for (int x = 0; x < pc::kScreenWidth; ++x) {
      int colour = y < 240 ? (x / 40) % 16 : (x + 3 * y) % 16;
      if (x == 0 || y == 0 || x == pc::kScreenWidth - 1 || y == pc::kScreenHeight - 1) colour = 15;
      video[y * pc::kScreenWidth + x] = static_cast<std::uint8_t>(colour);
    }
  }
  pc::MarkVideoDirty();
  for (int c = 0; c < 16; ++c) {
    // The colour number passes through the attribute map to its DAC register; three 6-bit writes,
    // red, green, blue, follow. Colour 5 gets 23, 48, 1.
    pc::OutPort(pc::kDacWriteIndexPort, pc::kAttributeMap[static_cast<std::size_t>(c)]);
    pc::OutPort(pc::kDacDataPort, static_cast<std::uint8_t>((c * 4 + 3) & 63));
    pc::OutPort(pc::kDacDataPort, static_cast<std::uint8_t>(63 - c * 3));
    pc::OutPort(pc::kDacDataPort, static_cast<std::uint8_t>((c * 13) & 63));
  }
}

void ChangeGraphicsTestScreen(int step) {
  struct Box {
    int x, y, width, height;
  };
  // Nothing clips these boxes: the third ends at row 316 + 7 * step, so only steps 0 to 23 stay
  // within 480 rows.
  const Box boxes[] = {
      {step % 2 == 0 ? 0 : pc::kScreenWidth - 1, step % 2 == 0 ? 0 : pc::kScreenHeight - 1, 1, 1},
      {37 + step * 53 % 560, 101 + step * 29 % 300, 40, 40},  // a garden cell
      {step * 97 % 600, 300 + step * 7, 3, 17},
      {321, step * 31 % 470, 1, 9},
      {8 + step * 13, 460, 60, 14},  // a score
  };
  const auto colour = static_cast<std::uint8_t>((step * 5 + 2) % 16);
  std::uint8_t* video = pc::VideoMemory();
  // Each box marked as the graphics operations mark what they draw, so a
  // front end brings only those tiles up to date.
  for (const Box& b : boxes) {
    for (int y = b.y; y < b.y + b.height; ++y) {
      for (int x = b.x; x < b.x + b.width; ++x) video[y * pc::kScreenWidth + x] = colour;
    }
    // The corners are inclusive, hence the - 1.
    pc::MarkVideoDirty(b.x, b.y, b.x + b.width - 1, b.y + b.height - 1);
  }
  // Step 3 loads colour 3's register with 33, 5, 47; no pixel changes for this.
  if (step % 3 == 0) {
    pc::OutPort(pc::kDacWriteIndexPort, pc::kAttributeMap[static_cast<std::size_t>(step % 16)]);
    pc::OutPort(pc::kDacDataPort, static_cast<std::uint8_t>(step * 11 % 64));
    pc::OutPort(pc::kDacDataPort, static_cast<std::uint8_t>(step * 23 % 64));
    pc::OutPort(pc::kDacDataPort, static_cast<std::uint8_t>(step * 37 % 64));
  }
}

void DrawTextTestScreen() {
  pc::SetVideoMode(pc::kBiosTextMode);
  pc::SetCursorShape(16, 0);
  std::uint8_t* cells = pc::TextScreenMemory();
  for (int i = 0; i < pc::kTextColumns * pc::kTextRows; ++i) {
    cells[i * 2] = static_cast<std::uint8_t>(0x20 + i % 95);
    // Colours 1 to 15 on backgrounds 0 to 7 leave the top bit clear; cell 100 gets 0x1B.
    cells[i * 2 + 1] = static_cast<std::uint8_t>((i % 15 + 1) | ((i / 80) % 8) << 4);
  }
}

void AnnounceReady() {
  for (char c : std::string_view("ready\n")) pc::ConsoleWriteChar(static_cast<std::uint8_t>(c));
}

}  // namespace e2e
