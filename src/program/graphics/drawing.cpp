// The graphics library the game draws with: a built-in VGA driver for the
// 640 x 480 16-colour mode, drawing straight into the emulated video memory.
// The viewport is always the whole screen and everything is clipped to it.
#include "program/graphics/drawing.hpp"

#include <algorithm>
#include <cstring>

#include "platform/platform.hpp"
#include "program/graphics/raster.hpp"

// The driver image the game registers: only our own signature, since the
// driver's code is built into the library.
const std::uint8_t VgaDriver[] = {'Z', 'K', '-', 'V', 'G', 'A', ' ', '6',  '4',  '0',
                                  'x', '4', '8', '0', 'x', '1', '6', 0x1A, 0x01, 0x00};

namespace {

constexpr int grInvalidDriver = -4;

constexpr std::uint8_t kPatternEmpty = 0;
constexpr std::uint8_t kPatternSolid = 1;
constexpr std::uint8_t kPatternCrossHatch = 8;
constexpr std::uint8_t kPatternInterleave = 9;

constexpr std::uint8_t kRowsEmpty[8] = {0, 0, 0, 0, 0, 0, 0, 0};
constexpr std::uint8_t kRowsSolid[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
constexpr std::uint8_t kRowsCrossHatch[8] = {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81};
constexpr std::uint8_t kRowsInterleave[8] = {0xCC, 0x33, 0xCC, 0x33, 0xCC, 0x33, 0xCC, 0x33};

constexpr std::uint8_t kWhite = 15;

// Only the low four bits reach the four colour planes.
constexpr std::uint8_t ColourNumber(std::uint8_t colour) {
  return colour & 0x0F;
}

struct State {
  bool open = false;
  std::uint8_t savedMode = pc::kBiosTextMode;  // the mode to go back to on CloseGraph
  int result = grOk;
  std::uint8_t colour = kWhite;
  std::uint8_t fillPattern = kPatternSolid;
  std::uint8_t fillColour = kWhite;
  raster::Fill fill = raster::MakeFill(kRowsSolid, kWhite);
  std::uint16_t font = 0;
  std::uint16_t direction = 0;
  std::uint16_t textSize = 1;
};

State S;

// Tells the platform which rectangle an operation drew into (corners
// included), so a front end converts that much again and no more. The wide
// sums of 16-bit arguments are brought into the screen's range first.
void Changed(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2) {
  auto clamp = [](std::int64_t v, int limit) {
    return static_cast<int>(std::clamp<std::int64_t>(v, -1, limit));
  };
  pc::MarkVideoDirty(clamp(x1, raster::kWidth), clamp(y1, raster::kHeight), clamp(x2, raster::kWidth),
                     clamp(y2, raster::kHeight));
}

void ResetDrawingState() {
  const bool open = S.open;
  const std::uint8_t savedMode = S.savedMode;
  S = State{};
  S.open = open;
  S.savedMode = savedMode;
}

}  // namespace

int RegisterDriver(const void* driver) {
  if (!pc::GraphicsDisplayPresent()) return grNotDetected;
  if (driver == nullptr || std::memcmp(driver, VgaDriver, sizeof VgaDriver) != 0) {
    return grInvalidDriver;
  }
  return grOk;
}

void InitGraph(int& graphDriver, int& graphMode, const PString& /*pathToDriver*/) {
  // The driver is built in, so the path is never searched.
  if (!pc::GraphicsDisplayPresent()) {
    S.result = grNotDetected;
    return;
  }
  if (graphDriver != VGA || graphMode != VGAHi) {
    S.result = grInvalidMode;
    return;
  }
  const std::uint8_t before = pc::CurrentVideoMode();
  if (!pc::SetVideoMode(pc::kBiosVgaMode)) {
    S.result = grInvalidMode;
    return;
  }
  // A second InitGraph keeps the mode from before the first.
  if (!(S.open && before == pc::kBiosVgaMode)) S.savedMode = before;
  S.open = true;
  ResetDrawingState();
  S.result = grOk;
  pc::MarkVideoDirty();
}

int GraphResult() {
  const int result = S.result;
  S.result = grOk;
  return result;
}

void CloseGraph() {
  if (!S.open) return;
  S.open = false;
  pc::SetVideoMode(S.savedMode);
}

void ClearDevice() {
  std::memset(pc::VideoMemory(), 0, static_cast<std::size_t>(pc::kScreenWidth) * pc::kScreenHeight);
  pc::MarkVideoDirty();
}

void SetColor(std::uint8_t colour) {
  S.colour = ColourNumber(colour);
}

void SetFillStyle(std::uint8_t pattern, std::uint8_t colour) {
  S.fillPattern = pattern;
  S.fillColour = ColourNumber(colour);
  switch (pattern) {
    case kPatternEmpty:
      S.fill = raster::MakeFill(kRowsEmpty, S.fillColour);
      break;
    case kPatternCrossHatch:
      S.fill = raster::MakeFill(kRowsCrossHatch, S.fillColour);
      break;
    case kPatternInterleave:
      S.fill = raster::MakeFill(kRowsInterleave, S.fillColour);
      break;
    default:  // solid, and the patterns the game never asks for
      S.fill = raster::MakeFill(kRowsSolid, S.fillColour);
      break;
  }
}

void Bar(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2) {
  // Corners may come in either order: the bar is the rectangle they span.
  raster::FillRect(pc::VideoMemory(), S.fill, std::min(x1, x2), std::min(y1, y2), std::max(x1, x2),
                   std::max(y1, y2));
  Changed(std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2));
}

void FillEllipse(std::int16_t x, std::int16_t y, std::uint16_t xRadius, std::uint16_t yRadius) {
  raster::Ellipse(pc::VideoMemory(), S.fill, S.colour, x, y, xRadius, yRadius);
  Changed(std::int64_t{x} - xRadius, std::int64_t{y} - yRadius, std::int64_t{x} + xRadius,
          std::int64_t{y} + yRadius);
}

void FillPoly(std::uint16_t count, const PointType* points) {
  raster::Polygon(pc::VideoMemory(), S.fill, S.colour, count, points);
  if (count == 0 || points == nullptr) {
    Changed(0, 0, -1, -1);  // nothing drawn
    return;
  }
  std::int16_t left = points[0].x, right = points[0].x, top = points[0].y, bottom = points[0].y;
  for (std::uint16_t i = 1; i < count; ++i) {
    left = std::min(left, points[i].x);
    right = std::max(right, points[i].x);
    top = std::min(top, points[i].y);
    bottom = std::max(bottom, points[i].y);
  }
  Changed(left, top, right, bottom);
}

void PutPixel(std::int16_t x, std::int16_t y, std::uint8_t colour) {
  raster::Plot(pc::VideoMemory(), x, y, ColourNumber(colour));
  Changed(x, y, x, y);
}

void SetTextStyle(std::uint16_t font, std::uint16_t direction, std::uint16_t size) {
  // Only the 8 x 8 bitmap font exists and it is always written across; a
  // size of 0 is taken as 1.
  S.font = font;
  S.direction = direction;
  S.textSize = size == 0 ? 1 : size;
}

void OutTextXY(std::int16_t x, std::int16_t y, const PString& text) {
  std::uint8_t* video = pc::VideoMemory();
  const std::int64_t size = S.textSize;
  const std::int64_t advance = 8 * size;
  for (int i = 0; i < text.length; ++i) {
    const std::int64_t left = x + advance * i;
    if (left >= raster::kWidth) break;
    if (left + advance <= 0) continue;
    const std::uint8_t* glyph = Glyph8x8(static_cast<std::uint8_t>(text.chars[static_cast<std::size_t>(i)]));
    for (int row = 0; row < 8; ++row) {
      const std::int64_t top = y + size * row;
      const std::uint8_t bits = glyph[row];
      // Runs of set bits become one block each.
      int column = 0;
      while (column < 8) {
        if (!(bits & (0x80 >> column))) {
          ++column;
          continue;
        }
        int end = column;
        while (end < 8 && (bits & (0x80 >> end))) ++end;
        raster::SolidRect(video, S.colour, left + size * column, top, left + size * end - 1, top + size - 1);
        column = end;
      }
    }
  }
  Changed(x, y, x + advance * text.length - 1, y + 8 * size - 1);
}

std::uint16_t TextWidth(const PString& text) {
  return static_cast<std::uint16_t>(8u * S.textSize * text.length);
}

std::uint16_t TextHeight(const PString& /*text*/) {
  return static_cast<std::uint16_t>(8u * S.textSize);
}

std::uint8_t GetColor() {
  return S.colour;
}
std::uint8_t GetFillPattern() {
  return S.fillPattern;
}
std::uint8_t GetFillColor() {
  return S.fillColour;
}
std::uint16_t GetTextSize() {
  return S.textSize;
}
