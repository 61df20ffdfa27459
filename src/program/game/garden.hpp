// The garden: 14 x 10 cells of CellKind, the items lying in it, and their drawings.
#pragma once

#include <array>
#include <cstdint>

#include "program/graphics/drawing.hpp"

enum class CellKind : std::uint8_t { Empty = 0, Leaf = 1, Herb = 2, Poison = 3, Body = 4 };

inline constexpr int GardenColumns = 14;
inline constexpr int GardenRows = 10;
inline constexpr std::uint8_t MaxItems = 60;

// Where the garden lies on the screen: cells of 40 x 40 pixels, the first
// at (40, 50), on a lawn of interleaved green.
inline constexpr int CellSize = 40;
inline constexpr int GardenLeft = 40;
inline constexpr int GardenTop = 50;
inline constexpr int GardenRight = GardenLeft + GardenColumns * CellSize;  // one past the lawn
inline constexpr int GardenBottom = GardenTop + GardenRows * CellSize;
inline constexpr std::uint8_t LawnPattern = 9;  // interleaving
inline constexpr std::uint8_t LawnColour = 2;   // green

constexpr int CellLeft(int column) {
  return GardenLeft + column * CellSize;
}
constexpr int CellTop(int row) {
  return GardenTop + row * CellSize;
}
constexpr bool InGarden(int column, int row) {
  return column >= 0 && column < GardenColumns && row >= 0 && row < GardenRows;
}

// Indexed [column][row]: element column * 10 + row, as the board is stored.
extern std::array<std::array<CellKind, GardenRows>, GardenColumns> Garden;
extern std::uint8_t ItemCount;

void DrawCell(std::int8_t column, std::int8_t row);
// The lawn of one cell, whatever lay there. Inline: a game step draws it.
inline void DrawLawn(std::int8_t column, std::int8_t row) {
  const int l = CellLeft(column), t = CellTop(row);
  SetFillStyle(LawnPattern, LawnColour);
  Bar(static_cast<std::int16_t>(l), static_cast<std::int16_t>(t), static_cast<std::int16_t>(l + CellSize - 1),
      static_cast<std::int16_t>(t + CellSize - 1));
}
void PlaceRandomItem();
