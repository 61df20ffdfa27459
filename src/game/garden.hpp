// The garden: 14 x 10 cells of CellKind, the items lying in it, and their pictures.
#pragma once

#include <array>
#include <cstdint>

enum class CellKind : std::uint8_t { Empty = 0, Leaf = 1, Herb = 2, Poison = 3, Body = 4 };

inline constexpr int GardenColumns = 14;
inline constexpr int GardenRows = 10;
inline constexpr std::uint8_t MaxItems = 60;

// Indexed [column][row]: element column * 10 + row, as the board is stored.
extern std::array<std::array<CellKind, GardenRows>, GardenColumns> Garden;
extern std::uint8_t ItemCount;

void DrawCell(std::int8_t column, std::int8_t row);
void PlaceRandomItem();
