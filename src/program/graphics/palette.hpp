// The program's own colour table, loaded into the DAC at a brightness level.
#pragma once

#include <array>
#include <cstdint>

struct PaletteEntry {
  std::uint8_t red, green, blue;
};
using PaletteTableType = std::array<PaletteEntry, 16>;

extern PaletteTableType PaletteTable;
extern std::uint8_t Brightness;
extern const std::array<std::uint8_t, 16> DacMap;
extern bool UseDacMap;

void InitPalette();  // module start; also puts PaletteTable and Brightness at their load-time values
std::uint8_t DacIndex(std::uint8_t colour);
std::uint8_t ScaleComponent(std::uint8_t value, std::uint8_t level);
void ApplyPalette(PaletteTableType& table, std::uint8_t level);
void SetPaletteEntry(PaletteTableType& table, std::uint8_t colour, std::uint8_t red, std::uint8_t green,
                     std::uint8_t blue);
void FadeTo(PaletteTableType& table, std::uint8_t target, std::uint16_t delay);
void MorphEntry(PaletteTableType& table, std::uint8_t colour, std::uint8_t red, std::uint8_t green,
                std::uint8_t blue, std::uint16_t delay);
