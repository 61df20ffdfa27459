/*
 * Drives the palette module and checks what arrives in the DAC registers, how many register writes
 * it took and how many timer interrupts passed. Most tests go through RunWithPalette, which starts
 * the modules inside a HeadlessMachine before the test body; scaling and register mapping are
 * called without a machine. Colours travel from PaletteTable through ScaleComponent at the current
 * Brightness and then through DacMap to a register. The table, Brightness and VideoMode are
 * globals shared by all tests, so a test relies on InitPalette to put the first two back and has
 * to set VideoMode before calling it.
 */
#include "program/graphics/palette.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "frontends/headless/headless.hpp"
#include "program/graphics/startup.hpp"
#include "program/timing/timer.hpp"
#include "support/case_names.hpp"

namespace {

using Rgb = std::array<std::uint8_t, 3>;
using zk_test::PrintTo;
constexpr std::int64_t kTick = pc::kClocksPerFastTick;

// The program's state once graphics are up: timer installed, VGA mode word,
// palette module started.
void StartModules() {
  InitTimer();
  // Must come before InitPalette, which decides from this word whether colours go through DacMap.
  VideoMode = 0x0902;
  InitPalette();
}

// Runs the body inside the machine after the modules are up, and hands back the result so that the
// caller can check the exit code once the run has ended.
pc::RunResult RunWithPalette(pc::HeadlessMachine& m, const std::function<void()>& body) {
  return m.Run([&] {
    StartModules();
    body();
  });
}

// Looks the register up through DacMap directly, so it fits runs where the map is in use, as
// StartModules arranges. The colour must be below 16.
Rgb ShownColour(std::uint8_t colour) {
  return pc::DacRegisters()[DacMap[colour]];
}

struct ScaleCase {
  std::uint8_t value, level, expected;
  std::string Name() const { return "Value" + std::to_string(value) + "Level" + std::to_string(level); }
};

class ScaleComponentCase : public ::testing::TestWithParam<ScaleCase> {};

// The level is a percentage. Up to 100 the result is value * level / 100, truncated: 42 * 75 / 100
// = 31. Above 100 the value moves towards 63 by (level - 100) * (63 - value) / 100: 21 at 150
// gives 21 + 50 * 42 / 100 = 42. At 200 it arrives at 63, and beyond that it overshoots, as no
// limit is applied.
TEST_P(ScaleComponentCase, Value) {
  const ScaleCase c = GetParam();
  EXPECT_EQ(ScaleComponent(c.value, c.level), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Levels, ScaleComponentCase,
    ::testing::Values(ScaleCase{.value = 63, .level = 0, .expected = 0},
                      ScaleCase{.value = 42, .level = 75, .expected = 31},
                      ScaleCase{.value = 63, .level = 75, .expected = 47},
                      ScaleCase{.value = 21, .level = 75, .expected = 15},
                      ScaleCase{.value = 35, .level = 75, .expected = 26},
                      ScaleCase{.value = 255, .level = 100, .expected = 255},
                      ScaleCase{.value = 21, .level = 150, .expected = 42},
                      ScaleCase{.value = 0, .level = 150, .expected = 31},
                      // above 63 the blend goes down, truncated toward zero, not rounded down
                      ScaleCase{.value = 100, .level = 150, .expected = 82},
                      ScaleCase{.value = 64, .level = 101, .expected = 64},
                      ScaleCase{.value = 0, .level = 200, .expected = 63},
                      ScaleCase{.value = 42, .level = 200, .expected = 63},
                      ScaleCase{.value = 0, .level = 255, .expected = 97},
                      ScaleCase{.value = 63, .level = 255, .expected = 63},
                      // 255 + (155 * -192) / 100 = -42: its low 8 bits
                      ScaleCase{.value = 255, .level = 255, .expected = 214}),
    zk_test::RowNames{});

// What the DAC shows for white (15), the caterpillar's pink (5), black (0) and
// dark grey (8) at a level; the DAC keeps the low 6 bits of what is written.
struct LevelCase {
  // The colours are what the registers hold after the 6-bit cut, not the scaled values as written.
  std::uint8_t level;
  Rgb white, pink, black, grey;
  std::string Name() const { return "level" + std::to_string(level); }
};

class ApplyPaletteAtLevel : public ::testing::TestWithParam<LevelCase> {};

TEST_P(ApplyPaletteAtLevel, LoadsAllSixteenScaled) {
  const LevelCase c = GetParam();
  pc::HeadlessMachine m;
  pc::RunResult r = RunWithPalette(m, [&] {
    // The write counter also holds earlier loads, so the test works with the difference.
    const std::uint64_t w0 = pc::DacRegisterWrites();
    ApplyPalette(PaletteTable, c.level);
    // A register counts as one write with its three components together, hence 16 for 16 colours.
    EXPECT_EQ(pc::DacRegisterWrites() - w0, 16u);
    EXPECT_EQ(Brightness, c.level);
    EXPECT_EQ(ShownColour(15), c.white);
    EXPECT_EQ(ShownColour(5), c.pink);
    EXPECT_EQ(ShownColour(0), c.black);
    EXPECT_EQ(ShownColour(8), c.grey);
  });
  EXPECT_EQ(r.exitCode, 0);
}

// Pink is 63, 28, 35 in the table. At level 255 its green becomes 28 + 155 * 35 / 100 = 82, of
// which the register keeps 82 - 64 = 18; blue becomes 35 + 43 = 78 and shows as 14.
INSTANTIATE_TEST_SUITE_P(
    Levels, ApplyPaletteAtLevel,
    ::testing::Values(
        LevelCase{.level = 0, .white = {0, 0, 0}, .pink = {0, 0, 0}, .black = {0, 0, 0}, .grey = {0, 0, 0}},
        LevelCase{.level = 75,
                  .white = {47, 47, 47},
                  .pink = {47, 21, 26},
                  .black = {0, 0, 0},
                  .grey = {15, 15, 15}},
        LevelCase{.level = 100,
                  .white = {63, 63, 63},
                  .pink = {63, 28, 35},
                  .black = {0, 0, 0},
                  .grey = {21, 21, 21}},
        LevelCase{.level = 150,
                  .white = {63, 63, 63},
                  .pink = {63, 45, 49},
                  .black = {31, 31, 31},
                  .grey = {42, 42, 42}},
        LevelCase{.level = 200,
                  .white = {63, 63, 63},
                  .pink = {63, 63, 63},
                  .black = {63, 63, 63},
                  .grey = {63, 63, 63}},
        // 97 is written for a component 0, the register keeps 33
        LevelCase{.level = 255,
                  .white = {63, 63, 63},
                  .pink = {63, 18, 14},
                  .black = {33, 33, 33},
                  .grey = {22, 22, 22}}),
    zk_test::RowNames{});

TEST(Palette, ColourNumbersReachTheirMappedRegisters) {
  pc::HeadlessMachine m;
  pc::RunResult r = RunWithPalette(m, [&] {
    ApplyPalette(PaletteTable, 100);
    // The registers are named by number here, because ShownColour would follow a wrong DacMap and
    // still find the colour. Colour 6 belongs in 20, colour 8 in 56 and colour 15 in 63.
    EXPECT_EQ(pc::DacRegisters()[20], (Rgb{42, 21, 0}));  // brown
    EXPECT_EQ(pc::DacRegisters()[56], (Rgb{21, 21, 21}));
    EXPECT_EQ(pc::DacRegisters()[63], (Rgb{63, 63, 63}));
  });
  EXPECT_EQ(r.exitCode, 0);
}

struct MapCase {
  std::uint16_t videoMode;
  bool mapped;
  std::string Name() const {
    constexpr char kHex[] = "0123456789ABCDEF";
    std::string name = "Mode";
    // Takes four bits at a time from the top, so the name keeps its leading zeros: 0x0902 becomes
    // Mode0902.
    for (int shift = 12; shift >= 0; shift -= 4) name += kHex[(videoMode >> shift) & 15];
    return name;
  }
};

class DacIndexFor : public ::testing::TestWithParam<MapCase> {};

TEST_P(DacIndexFor, VideoModeDecidesTheMap) {
  VideoMode = GetParam().videoMode;
  InitPalette();
  EXPECT_EQ(UseDacMap, GetParam().mapped);
  // Colours 6 and 9 move when the map is in use, while colour 3 has the same number either way.
  EXPECT_EQ(DacIndex(6), GetParam().mapped ? 20 : 6);
  EXPECT_EQ(DacIndex(9), GetParam().mapped ? 57 : 9);
  EXPECT_EQ(DacIndex(3), 3);
}

// Three of the rows share the low byte 02, so for them it is the high byte that decides: 09 is
// mapped, 01 and 0A are not.
INSTANTIATE_TEST_SUITE_P(Modes, DacIndexFor,
                         ::testing::Values(MapCase{.videoMode = 0x0902, .mapped = true},
                                           MapCase{.videoMode = 0x0003, .mapped = true},
                                           MapCase{.videoMode = 0x0102, .mapped = false},
                                           MapCase{.videoMode = 0x0A02, .mapped = false}),
                         zk_test::RowNames{});

TEST(Palette, InitPaletteRestoresLoadTimeTableAndBrightness) {
  // Written out in full, since a copy of PaletteTable taken here could already carry changes made
  // by an earlier test.
  const PaletteTableType kLoadTime = {{{0, 0, 0},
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
  // Spoils one entry and the brightness first, so that the checks show a real restore.
  PaletteTable[5] = {0, 42, 20};
  Brightness = 7;
  VideoMode = 0x0902;
  InitPalette();
  EXPECT_EQ(Brightness, 100);
  for (std::size_t c = 0; c < 16; ++c) {
    EXPECT_EQ(PaletteTable[c].red, kLoadTime[c].red) << c;
    EXPECT_EQ(PaletteTable[c].green, kLoadTime[c].green) << c;
    EXPECT_EQ(PaletteTable[c].blue, kLoadTime[c].blue) << c;
  }
}

TEST(Palette, ComponentAboveSixtyThreeAtLevel150) {
  pc::HeadlessMachine m;
  pc::RunResult r = RunWithPalette(m, [&] {
    ApplyPalette(PaletteTable, 150);
    const std::uint64_t w0 = pc::DacRegisterWrites();
    // The table stores the components as given, while the DAC gets them scaled at the current
    // level of 150: 100 becomes 82 and shows as 82 - 64 = 18, 0 becomes 31, and 63 stays.
    SetPaletteEntry(PaletteTable, 1, 100, 0, 63);
    EXPECT_EQ(pc::DacRegisterWrites() - w0, 1u);
    EXPECT_EQ(Brightness, 150);
    EXPECT_EQ(PaletteTable[1].red, 100);
    EXPECT_EQ(ShownColour(1), (Rgb{82 & 63, 31, 63}));
  });
  EXPECT_EQ(r.exitCode, 0);
}

TEST(Palette, EntrySetInTheDarkShowsAtTheNextFade) {
  pc::HeadlessMachine m;
  pc::RunResult r = RunWithPalette(m, [&] {
    ApplyPalette(PaletteTable, 0);
    std::uint64_t w0 = pc::DacRegisterWrites();
    // At brightness 0 both calls still change the table and write one register each, but what they
    // write is black. The new colours wait in the table for the fade below.
    MorphEntry(PaletteTable, 5, 0, 42, 20, 0);
    SetPaletteEntry(PaletteTable, 3, 1, 2, 3);
    EXPECT_EQ(pc::DacRegisterWrites() - w0, 2u);
    EXPECT_EQ(ShownColour(5), (Rgb{0, 0, 0}));
    EXPECT_EQ(ShownColour(3), (Rgb{0, 0, 0}));
    // A fade up leaves the DAC holding exactly the table.
    w0 = pc::DacRegisterWrites();
    FadeTo(PaletteTable, 100, 3);
    // The fade goes one level per step and loads all 16 colours each time, which makes 1600 writes
    // from 0 to 100.
    EXPECT_EQ(pc::DacRegisterWrites() - w0, 100u * 16);
    for (std::uint8_t c = 0; c < 16; ++c) {
      EXPECT_EQ(ShownColour(c), (Rgb{PaletteTable[c].red, PaletteTable[c].green, PaletteTable[c].blue}))
          << int(c);
    }
    EXPECT_EQ(ShownColour(5), (Rgb{0, 42, 20}));
    EXPECT_EQ(ShownColour(3), (Rgb{1, 2, 3}));
    // Delay 0, even at a colour it already has: written once.
    w0 = pc::DacRegisterWrites();
    MorphEntry(PaletteTable, 5, 0, 42, 20, 0);
    EXPECT_EQ(pc::DacRegisterWrites() - w0, 1u);
  });
  EXPECT_EQ(r.exitCode, 0);
}

TEST(FadeTo, AtTargetDelayZeroLoadsAllAndDelayedWritesNothing) {
  pc::HeadlessMachine m;
  pc::RunResult r = RunWithPalette(m, [&] {
    ApplyPalette(PaletteTable, 100);
    std::uint64_t w0 = pc::DacRegisterWrites();
    std::uint64_t d0 = pc::TimerInterruptsDelivered();
    // With delay 0 a fade to the level already set acts as a plain reload: 16 writes and no
    // waiting.
    FadeTo(PaletteTable, 100, 0);
    EXPECT_EQ(pc::DacRegisterWrites() - w0, 16u);
    EXPECT_EQ(pc::TimerInterruptsDelivered(), d0);

    w0 = pc::DacRegisterWrites();
    const std::int64_t t0 = pc::ElapsedClocks();
    // With a delay the same call has no step to take and returns at once. Unchanged clocks are a
    // finer proof than unchanged interrupts, as a wait shorter than a tick would show too.
    FadeTo(PaletteTable, 100, 3);
    EXPECT_EQ(pc::DacRegisterWrites(), w0);
    EXPECT_EQ(pc::ElapsedClocks(), t0);
    EXPECT_EQ(pc::TimerInterruptsDelivered(), d0);
  });
  EXPECT_EQ(r.exitCode, 0);
}

struct FadeCase {
  // The timer advances in whole ticks, so a step lasts until the first tick that reaches its
  // delay. Delays 3 and 12 taking 1 and 4 ticks, and 10 taking 4 in the morph tests, all fit a
  // tick worth 3 units.
  std::uint16_t delay;
  std::uint64_t ticksPerStep;
  std::string Name() const { return "delay" + std::to_string(delay); }
};

class FadeOut : public ::testing::TestWithParam<FadeCase> {};

TEST_P(FadeOut, HundredStepsToBlack) {
  const FadeCase c = GetParam();
  pc::HeadlessMachine m;
  pc::RunResult r = RunWithPalette(m, [&] {
    ApplyPalette(PaletteTable, 100);
    const std::uint64_t w0 = pc::DacRegisterWrites();
    const std::uint64_t d0 = pc::TimerInterruptsDelivered();
    FadeTo(PaletteTable, 0, c.delay);
    EXPECT_EQ(pc::DacRegisterWrites() - w0, 100u * 16);
    // Each step waits for itself, so the total is an exact multiple: 100 ticks at delay 3 and 400
    // at delay 12.
    EXPECT_EQ(pc::TimerInterruptsDelivered() - d0, 100 * c.ticksPerStep);
    EXPECT_EQ(Brightness, 0);
    EXPECT_FALSE(TimerRunning);
    for (std::uint8_t colour = 0; colour < 16; ++colour) EXPECT_EQ(ShownColour(colour), (Rgb{0, 0, 0}));
  });
  EXPECT_EQ(r.exitCode, 0);
}

INSTANTIATE_TEST_SUITE_P(Delays, FadeOut,
                         ::testing::Values(FadeCase{.delay = 3, .ticksPerStep = 1},
                                           FadeCase{.delay = 12, .ticksPerStep = 4}),
                         zk_test::RowNames{});

// Each step times itself from its own start, even when the caller left the
// timer running long past the step's delay.
TEST(Palette, StepsTimeThemselvesWhenTimerWasRunning) {
  pc::HeadlessMachine m;
  pc::RunResult r = RunWithPalette(m, [&] {
    ApplyPalette(PaletteTable, 100);
    StartTimer();
    for (int i = 0; i < 10; ++i) pc::WaitForInterrupt();
    // Read after the ten interrupts, so that just those spent inside the fade are counted. Had the
    // step used the time already on the timer, it would have ended without waiting for a tick.
    std::uint64_t d0 = pc::TimerInterruptsDelivered();
    FadeTo(PaletteTable, 99, 3);
    EXPECT_EQ(pc::TimerInterruptsDelivered() - d0, 1u);

    StartTimer();
    for (int i = 0; i < 10; ++i) pc::WaitForInterrupt();
    d0 = pc::TimerInterruptsDelivered();
    // Red goes from 63 to 62 and the rest stays, so this is a single step of delay 10.
    MorphEntry(PaletteTable, 5, 62, 28, 35, 10);
    EXPECT_EQ(pc::TimerInterruptsDelivered() - d0, 4u);
  });
  EXPECT_EQ(r.exitCode, 0);
}

// The poison change of colour 5, watched on the DAC once every tick.
TEST(MorphEntry, PinkToGreenInSixtyThreeSteps) {
  pc::HeadlessMachine m;
  std::vector<Rgb> shown;
  // Records a colour only when it differs from the last one seen, so the list holds one entry per
  // visible change however often it is sampled.
  auto watch = [&] {
    if (shown.empty() || shown.back() != pc::DacRegisters()[5]) shown.push_back(pc::DacRegisters()[5]);
  };
  // The samples are booked before the run starts, one clock after each tick boundary. The morph
  // lasts 63 * 4 = 252 ticks, so 300 samples outlast it.
  for (std::int64_t k = 0; k < 300; ++k) m.AtTime(k * kTick + 1, watch);
  std::uint64_t ticks = 0;
  std::uint64_t writes = 0;
  pc::RunResult r = RunWithPalette(m, [&] {
    ApplyPalette(PaletteTable, 100);
    watch();
    const std::uint64_t w0 = pc::DacRegisterWrites();
    const std::uint64_t d0 = pc::TimerInterruptsDelivered();
    // Each component moves by 1 per step until it arrives, and the largest distance sets the
    // number of steps: red has 63 to go, green 14 and blue 15.
    MorphEntry(PaletteTable, 5, 0, 42, 20, 10);
    ticks = pc::TimerInterruptsDelivered() - d0;
    writes = pc::DacRegisterWrites() - w0;
    EXPECT_EQ(PaletteTable[5].red, 0);
    EXPECT_EQ(PaletteTable[5].green, 42);
    EXPECT_EQ(PaletteTable[5].blue, 20);
    EXPECT_FALSE(TimerRunning);
    // Already there: nothing written, nothing waited for.
    MorphEntry(PaletteTable, 5, 0, 42, 20, 10);
    // Still measured from the start of the first morph, so an unchanged total means that the
    // second call added nothing.
    EXPECT_EQ(pc::DacRegisterWrites() - w0, 63u);
    EXPECT_EQ(pc::TimerInterruptsDelivered() - d0, ticks);
  });
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(writes, 63u);
  EXPECT_EQ(ticks, 63u * 4);  // a step of delay 10 ends on its fourth tick
  // The starting colour plus 63 steps. ASSERT stops the test here if the count differs, because
  // the lines below index up to shown[63].
  ASSERT_EQ(shown.size(), 64u);
  EXPECT_EQ(shown[0], (Rgb{63, 28, 35}));
  // After 13 steps red is 63 - 13 = 50, green 28 + 13 = 41 and blue 35 - 13 = 22.
  EXPECT_EQ(shown[13], (Rgb{50, 41, 22}));
  EXPECT_EQ(shown[14], (Rgb{49, 42, 21}));  // green has arrived
  EXPECT_EQ(shown[15], (Rgb{48, 42, 20}));  // blue has arrived
  EXPECT_EQ(shown[16], (Rgb{47, 42, 20}));
  EXPECT_EQ(shown[63], (Rgb{0, 42, 20}));
}

}  // namespace
