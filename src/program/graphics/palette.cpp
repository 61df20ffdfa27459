// The program's own colour table, loaded straight into the DAC at a
// brightness level; every fade and colour change goes through here.
#include "program/graphics/palette.hpp"

#include "platform/platform.hpp"
#include "program/graphics/startup.hpp"
#include "program/timing/timer.hpp"

namespace {

// The standard sixteen colours, except the caterpillar's pink (5) and a deeper red (12).
constexpr PaletteTableType kInitialPalette = {{{0, 0, 0},
                                               {0, 0, 42},
                                               {0, 42, 0},
                                               {0, 42, 42},
                                               {42, 0, 0},
                                               {63, 28, 35},
                                               {42, 21, 0},
                                               {42, 42, 42},
                                               {21, 21, 21},
                                               {21, 21, 63},
                                               {21, 63, 21},
                                               {21, 63, 63},
                                               {63, 10, 10},
                                               {63, 21, 63},
                                               {63, 63, 21},
                                               {63, 63, 63}}};

constexpr std::uint8_t kFullBrightness = 100;

void WriteDacRegister(std::uint8_t reg, std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  pc::OutPort(pc::kDacWriteIndexPort, reg);
  pc::OutPort(pc::kDacDataPort, red);
  pc::OutPort(pc::kDacDataPort, green);
  pc::OutPort(pc::kDacDataPort, blue);
}

void LoadEntry(const PaletteTableType& table, std::uint8_t colour) {
  const PaletteEntry& e = table[colour];
  WriteDacRegister(DacIndex(colour), ScaleComponent(e.red, Brightness), ScaleComponent(e.green, Brightness),
                   ScaleComponent(e.blue, Brightness));
}

// One unit toward the target, or none when it is there.
std::uint8_t StepToward(std::uint8_t value, std::uint8_t target) {
  if (value > target) return static_cast<std::uint8_t>(value - 1);
  if (value < target) return static_cast<std::uint8_t>(value + 1);
  return value;
}

}  // namespace

PaletteTableType PaletteTable = kInitialPalette;
std::uint8_t Brightness = kFullBrightness;
// The 16-colour mode's assignment of colour numbers to DAC registers, as the
// adapter makes it.
const std::array<std::uint8_t, 16> DacMap = pc::kAttributeMap;
bool UseDacMap = false;

void InitPalette() {
  // Driver 9 (VGA) or text mode: colour numbers reach the DAC through the
  // attribute controller's mapping.
  const std::uint8_t driver = static_cast<std::uint8_t>(VideoMode >> 8);
  UseDacMap = driver == 9 || driver == 0;
  PaletteTable = kInitialPalette;
  Brightness = kFullBrightness;
}

std::uint8_t DacIndex(std::uint8_t colour) {
  return UseDacMap ? DacMap[colour & 0x0F] : colour;
}

std::uint8_t ScaleComponent(std::uint8_t value, std::uint8_t level) {
  if (level <= 100) return static_cast<std::uint8_t>(value * level / 100);
  // Toward white; a component above 63 comes down, and the quotient is
  // truncated toward zero. Above level 200 only the low 8 bits are kept.
  const int blended = value + ((level - 100) * (63 - value)) / 100;
  return static_cast<std::uint8_t>(blended & 0xFF);
}

void ApplyPalette(PaletteTableType& table, std::uint8_t level) {
  Brightness = level;
  for (std::uint8_t colour = 0; colour < 16; ++colour) LoadEntry(table, colour);
}

void SetPaletteEntry(PaletteTableType& table, std::uint8_t colour, std::uint8_t red, std::uint8_t green,
                     std::uint8_t blue) {
  table[colour] = {red, green, blue};
  LoadEntry(table, colour);
}

void FadeTo(PaletteTableType& table, std::uint8_t target, std::uint16_t delay) {
  if (delay == 0) {
    Brightness = target;
    ApplyPalette(table, target);
    return;
  }
  while (Brightness != target) {
    StartTimer();
    Brightness = StepToward(Brightness, target);
    ApplyPalette(table, Brightness);
    WaitTimer(delay);
  }
}

void MorphEntry(PaletteTableType& table, std::uint8_t colour, std::uint8_t red, std::uint8_t green,
                std::uint8_t blue, std::uint16_t delay) {
  if (delay == 0) {
    SetPaletteEntry(table, colour, red, green, blue);
    return;
  }
  std::uint8_t r = table[colour].red;
  std::uint8_t g = table[colour].green;
  std::uint8_t b = table[colour].blue;
  while (r != red || g != green || b != blue) {
    StartTimer();
    r = StepToward(r, red);
    g = StepToward(g, green);
    b = StepToward(b, blue);
    SetPaletteEntry(table, colour, r, g, b);
    WaitTimer(delay);
  }
}
