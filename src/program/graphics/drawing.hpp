// The graphics operations the game draws with, on the 640 x 480 16-colour
// video memory. Coordinates are signed 16-bit pixels; everything is clipped
// to the screen.
#pragma once

#include <cstdint>

#include "platform/pstring.hpp"

inline constexpr int VGA = 9;    // driver number
inline constexpr int VGAHi = 2;  // 640 x 480, 16 colours
inline constexpr int grOk = 0;
inline constexpr int grNotDetected = -2;
inline constexpr int grInvalidMode = -10;

struct PointType {
  std::int16_t x, y;
};

// The driver is built in; a negative result when there is no graphics display.
int RegisterDriver(const void* driver);
extern const std::uint8_t VgaDriver[];  // the built-in driver's image

void InitGraph(int& graphDriver, int& graphMode, const PString& pathToDriver);
int GraphResult();  // resets to grOk when read
void CloseGraph();

void ClearDevice();
void SetColor(std::uint8_t colour);
void SetFillStyle(std::uint8_t pattern, std::uint8_t colour);
void Bar(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2);
void FillEllipse(std::int16_t x, std::int16_t y, std::uint16_t xRadius, std::uint16_t yRadius);
void FillPoly(std::uint16_t count, const PointType* points);
void PutPixel(std::int16_t x, std::int16_t y, std::uint8_t colour);
void SetTextStyle(std::uint16_t font, std::uint16_t direction, std::uint16_t size);
void OutTextXY(std::int16_t x, std::int16_t y, const PString& text);
std::uint16_t TextWidth(const PString& text);
std::uint16_t TextHeight(const PString& text);

// Read back for tests and callers that need it.
std::uint8_t GetColor();
std::uint8_t GetFillPattern();
std::uint8_t GetFillColor();
std::uint16_t GetTextSize();

// The 8 x 8 font: 8 rows of 8 bits, MSB leftmost, for every code 0..255
// (codes outside 32..126 give a visible placeholder).
const std::uint8_t* Glyph8x8(std::uint8_t code);
