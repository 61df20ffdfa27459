// The game's screens as a window shows them, checked at pixels whose colours
// are fixed by the game's own palette and fill patterns; shared by the window
// tests of the game.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "platform/machine.hpp"  // before the X headers, whose macros clash with its names
#include "platform/render.hpp"
#include "support/test_files.hpp"
#include "x11_harness.hpp"

namespace e2e {

constexpr std::uint32_t Rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return std::uint32_t{pc::WidenDac(r)} << 16 | std::uint32_t{pc::WidenDac(g)} << 8 | pc::WidenDac(b);
}
// The game's colours at full brightness.
constexpr std::uint32_t kBlack = 0;
constexpr std::uint32_t kGreen = Rgb(0, 42, 0);         // 2: lawn and title background
constexpr std::uint32_t kBrown = Rgb(42, 21, 0);        // 6: record panel
constexpr std::uint32_t kLightGrey = Rgb(42, 42, 42);   // 7: fence, fence message
constexpr std::uint32_t kLightGreen = Rgb(21, 63, 21);  // 10: menu highlight
constexpr std::uint32_t kYellow = Rgb(63, 63, 21);      // 14: record frame

// Fill patterns, anchored to the screen.
constexpr std::uint8_t kSolid[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
constexpr std::uint8_t kInterleave[8] = {0xCC, 0x33, 0xCC, 0x33, 0xCC, 0x33, 0xCC, 0x33};
constexpr std::uint8_t kCrossHatch[8] = {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81};

inline std::uint32_t Patterned(const std::uint8_t* pattern, int x, int y, std::uint32_t colour) {
  return (pattern[y % 8] >> (7 - x % 8)) & 1 ? colour : kBlack;
}

// A screenshot seen in the game's 640 x 480 pixels; the window opens at a
// whole multiple of them.
class Screen {
 public:
  explicit Screen(const RgbImage& shot) : shot_(shot) {
    scale_ = shot.width / 640;
    if (scale_ < 1 || shot.width != 640 * scale_ || shot.height != 480 * scale_) scale_ = 0;
  }
  bool Valid() const { return scale_ > 0; }
  std::uint32_t At(int x, int y) const { return shot_.At(x * scale_, y * scale_); }

  // "" when the rectangle (both corners included) shows the pattern in that colour.
  std::string Shows(const std::uint8_t* pattern, std::uint32_t colour, int x1, int y1, int x2, int y2,
                    const char* what) const {
    if (!Valid()) return "window of " + std::to_string(shot_.width) + " x " + std::to_string(shot_.height);
    for (int y = y1; y <= y2; ++y) {
      for (int x = x1; x <= x2; ++x) {
        if (At(x, y) != Patterned(pattern, x, y, colour)) {
          return std::string(what) + ": pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") is " +
                 std::to_string(At(x, y));
        }
      }
    }
    return {};
  }
  int Count(std::uint32_t colour, int x1, int y1, int x2, int y2) const {
    int n = 0;
    for (int y = y1; y <= y2; ++y) {
      for (int x = x1; x <= x2; ++x) n += At(x, y) == colour;
    }
    return n;
  }

 private:
  const RgbImage& shot_;
  int scale_ = 0;
};

// The title screen at full brightness with the highlight on one entry: the
// band left of the entry's text light green, the others' background green.
inline std::string MenuShows(const RgbImage& shot, int entry) {
  Screen s(shot);
  if (auto bad = s.Shows(kInterleave, kGreen, 0, 0, 639, 40, "title background"); !bad.empty()) return bad;
  for (int e = 0; e < 4; ++e) {
    const bool lit = e == entry;
    if (auto bad = s.Shows(kInterleave, lit ? kLightGreen : kGreen, 200, 231 + 30 * e, 249, 259 + 30 * e,
                           lit ? "highlight band" : "unlit entry");
        !bad.empty()) {
      return bad + " (entry " + std::to_string(e) + ")";
    }
  }
  return {};
}

inline std::string RecordScreenShows(const RgbImage& shot) {
  Screen s(shot);
  if (auto bad = s.Shows(kSolid, kYellow, 155, 100, 164, 300, "yellow frame"); !bad.empty()) return bad;
  return s.Shows(kSolid, kBrown, 166, 111, 230, 140, "brown panel");
}

// The box over a game's end that a new record brings.
inline std::string NewRecordBoxShows(const RgbImage& shot) {
  Screen s(shot);
  if (auto bad = s.Shows(kSolid, kYellow, 200, 100, 209, 300, "yellow frame"); !bad.empty()) return bad;
  return s.Shows(kSolid, kBrown, 211, 111, 240, 290, "brown panel");
}

// "" when the window shows the game's picture, each of its pixels at the
// window's scale.
inline std::string ShowsPicture(const RgbImage& shot, const RgbImage& picture) {
  Screen s(shot);
  if (!s.Valid()) return "window of " + std::to_string(shot.width) + " x " + std::to_string(shot.height);
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      if (s.At(x, y) != picture.At(x, y))
        return "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") differs";
    }
  }
  return {};
}

inline std::string StoryShows(const RgbImage& shot) {
  Screen s(shot);
  if (auto bad = s.Shows(kInterleave, kGreen, 0, 0, 19, 479, "margin"); !bad.empty()) return bad;
  return s.Shows(kSolid, kBlack, 20, 20, 29, 459, "black panel");
}

// A game's board: the fence band around the lawn, and the lawn along the
// first pixel row and column of the cells, where no item picture reaches.
inline std::string GardenShows(const RgbImage& shot) {
  Screen s(shot);
  if (auto bad = s.Shows(kCrossHatch, kLightGrey, 25, 35, 615, 49, "fence"); !bad.empty()) return bad;
  if (auto bad = s.Shows(kCrossHatch, kLightGrey, 25, 451, 615, 465, "fence"); !bad.empty()) return bad;
  if (auto bad = s.Shows(kInterleave, kGreen, 40, 50, 239, 50, "lawn"); !bad.empty()) return bad;
  return s.Shows(kInterleave, kGreen, 40, 50, 40, 449, "lawn");
}

// The fence message is the only light grey text across the middle of the
// lawn (the new-record box may cover part of it).
inline bool FenceMessageShown(const RgbImage& shot) {
  Screen s(shot);
  return s.Valid() && s.Count(kLightGrey, 100, 200, 531, 215) > 300;
}

inline std::optional<std::uint16_t> ReadRecord(const std::filesystem::path& file) {
  const std::string bytes = zk_test::ReadText(file);
  if (bytes.size() != 2) return std::nullopt;
  return static_cast<std::uint16_t>(static_cast<std::uint8_t>(bytes[0]) | static_cast<std::uint8_t>(bytes[1])
                                                                              << 8);
}

}  // namespace e2e
