// Direct writing to the colour text screen and to an off-screen copy of it.
// Columns and rows count from 1; everything outside 80 x 25 is clipped.
#pragma once

#include <array>
#include <cstdint>

#include "platform/platform.hpp"
#include "platform/pstring.hpp"

using ScreenImage = std::array<std::uint8_t, pc::kTextScreenBytes>;
inline constexpr int kTextRowBytes = pc::kTextColumns * 2;

// The screen itself, 4000 bytes in the same layout as a ScreenImage.
std::uint8_t* TextScreen();

void PutText(std::int8_t column, std::int8_t row, std::uint8_t attribute, const PString& text);
void PutTextTo(ScreenImage& image, std::int8_t column, std::int8_t row, std::uint8_t attribute,
               const PString& text);
void PutChar(std::int8_t column, std::int8_t row, std::uint8_t attribute, char character);
void ClearBuffer(ScreenImage& image);
// Every cell of the screen a space, black on black.
void ClearScreen();
void ClearColumn(std::int8_t column);
void ClearRow(std::int8_t row);
