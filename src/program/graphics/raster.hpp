// Pixel-level drawing shared by the graphics operations: clipped spans,
// rectangles, lines and the filled shapes. Private to the graphics library.
#pragma once

#include <cstdint>

#include "platform/platform.hpp"
#include "program/graphics/drawing.hpp"

namespace raster {

inline constexpr int kWidth = pc::kScreenWidth;
inline constexpr int kHeight = pc::kScreenHeight;

// A fill as the spans see it: for each row y mod 8, the colour of each
// column x mod 8.
struct Fill {
  std::uint8_t colours[8][8];
  bool solid;  // every entry the same colour
};

// Builds the fill for a pattern of 8 row bytes, MSB leftmost: set bits take
// colour, clear bits colour 0.
Fill MakeFill(const std::uint8_t (&rows)[8], std::uint8_t colour);

// All coordinates are wide integers, so that any sum of 16-bit arguments can
// be passed without overflow; everything off the screen is dropped.
void FillSpan(std::uint8_t* video, const Fill& fill, std::int64_t y, std::int64_t x1, std::int64_t x2);
void FillRect(std::uint8_t* video, const Fill& fill, std::int64_t x1, std::int64_t y1, std::int64_t x2,
              std::int64_t y2);
void SolidRect(std::uint8_t* video, std::uint8_t colour, std::int64_t x1, std::int64_t y1, std::int64_t x2,
               std::int64_t y2);
void Plot(std::uint8_t* video, std::int64_t x, std::int64_t y, std::uint8_t colour);
// A 1-pixel line, both ends included.
void Line(std::uint8_t* video, std::uint8_t colour, std::int64_t x0, std::int64_t y0, std::int64_t x1,
          std::int64_t y1);

void Ellipse(std::uint8_t* video, const Fill& fill, std::uint8_t outline, std::int64_t cx, std::int64_t cy,
             std::int64_t rx, std::int64_t ry);
void Polygon(std::uint8_t* video, const Fill& fill, std::uint8_t outline, std::uint16_t count,
             const PointType* points);

}  // namespace raster
