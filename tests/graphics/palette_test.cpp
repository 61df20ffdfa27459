/*
 * Checks how a sixteen-colour table is scaled by a brightness level and loaded into the DAC, and
 * how fades and single-entry morphs spread that work over timer ticks. Tests that read the DAC run
 * on a HeadlessMachine through RunWithPalette, which starts the timer and palette modules before
 * the test's own body. They take running counters of register writes and delivered interrupts
 * before and after a call and compare the difference. PaletteTable, Brightness and VideoMode are
 * globals shared with the code under test, so InitPalette has to run before a test relies on them.
 */
#include "graphics/palette.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "graphics/startup.hpp"
#include "platform/headless/headless.hpp"
#include "timing/timer.hpp"

namespace {

using Rgb = std::array<std::uint8_t, 3>;
constexpr std::int64_t kTick = pc::kClocksPerFastTick;

// The program's state once graphics are up: timer installed, VGA mode word,
// palette module started.
void StartModules() {
  InitTimer();
  // The mode word must be set before InitPalette, which chooses the colour map from it; 0x0902 is
  // a value that turns the map on.
  VideoMode = 0x0902;
  InitPalette();
}

// Starts the modules inside the run, so body begins with the load-time table and Brightness 100.
// The caller still checks the exit code, because the expectations within body do not tell how the
// run ended.
pc::RunResult RunWithPalette(pc::HeadlessMachine& m, const std::function<void()>& body) {
  return m.Run([&] {
    StartModules();
    body();
  });
}

// Indexes DacMap without asking UseDacMap, which fits the mapped mode StartModules sets. Colour 8,
// for example, is read from register 56.
Rgb ShownColour(std::uint8_t colour) {
  return pc::DacRegisters()[DacMap[colour]];
}

// Up to level 100 the expected value is value * level / 100: 42 at 75 gives 3150 / 100 = 31. Above
// 100 it is value + (level - 100) * (63 - value) / 100, a blend towards full white: 21 at 150
// gives 21 + 50 * 42 / 100 = 42.
struct ScaleCase {
  std::uint8_t value, level, expected;
};

class ScaleComponentCase : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(ScaleComponentCase, Value) {
  const ScaleCase c = GetParam();
  EXPECT_EQ(ScaleComponent(c.value, c.level), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Levels, ScaleComponentCase,
    ::testing::Values(ScaleCase{63, 0, 0}, ScaleCase{42, 75, 31}, ScaleCase{63, 75, 47},
                      ScaleCase{21, 75, 15}, ScaleCase{35, 75, 26}, ScaleCase{255, 100, 255},
                      ScaleCase{21, 150, 42}, ScaleCase{0, 150, 31},
                      // above 63 the blend goes down, truncated toward zero, not rounded down
                      ScaleCase{100, 150, 82}, ScaleCase{64, 101, 64}, ScaleCase{0, 200, 63},
                      ScaleCase{42, 200, 63}, ScaleCase{0, 255, 97}, ScaleCase{63, 255, 63},
                      // 255 + (155 * -192) / 100 = -42: its low 8 bits
                      ScaleCase{255, 255, 214}));

// What the DAC shows for white (15), the caterpillar's pink (5), black (0) and
// dark grey (8) at a level; the DAC keeps the low 6 bits of what is written.
struct LevelCase {
  std::uint8_t level;
  Rgb white, pink, black, grey;
};

class ApplyPaletteAtLevel : public ::testing::TestWithParam<LevelCase> {};

TEST_P(ApplyPaletteAtLevel, LoadsAllSixteenScaled) {
  const LevelCase c = GetParam();
  pc::HeadlessMachine m;
  pc::RunResult r = RunWithPalette(m, [&] {
    // The counter also holds earlier writes, so only the difference belongs to the call. A
    // register's three components count as one write, hence 16 and not 48.
    const std::uint64_t w0 = pc::DacRegisterWrites();
    ApplyPalette(PaletteTable, c.level);
    EXPECT_EQ(pc::DacRegisterWrites() - w0, 16u);
    EXPECT_EQ(Brightness, c.level);
    EXPECT_EQ(ShownColour(15), c.white);
    EXPECT_EQ(ShownColour(5), c.pink);
    EXPECT_EQ(ShownColour(0), c.black);
    EXPECT_EQ(ShownColour(8), c.grey);
  });
  EXPECT_EQ(r.exitCode, 0);
}

// Pink's green component is 28 in the table. At 150 it becomes 28 + 50 * 35 / 100 = 45; at 255 it
// becomes 28 + 155 * 35 / 100 = 82, of which the low 6 bits keep 18.
INSTANTIATE_TEST_SUITE_P(
    Levels, ApplyPaletteAtLevel,
    ::testing::Values(LevelCase{0, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
                      LevelCase{75, {47, 47, 47}, {47, 21, 26}, {0, 0, 0}, {15, 15, 15}},
                      LevelCase{100, {63, 63, 63}, {63, 28, 35}, {0, 0, 0}, {21, 21, 21}},
                      LevelCase{150, {63, 63, 63}, {63, 45, 49}, {31, 31, 31}, {42, 42, 42}},
                      LevelCase{200, {63, 63, 63}, {63, 63, 63}, {63, 63, 63}, {63, 63, 63}},
                      // 97 is written for a component 0, the register keeps 33
                      LevelCase{255, {63, 63, 63}, {63, 18, 14}, {33, 33, 33}, {22, 22, 22}}),
    [](const auto& row) { return "level" + std::to_string(row.param.level); });

// Reads the registers by number instead of through ShownColour, so a wrong DacMap cannot hide
// itself. Colours 6, 8 and 15 belong in registers 20, 56 and 63, and level 100 leaves their
// components unscaled.
TEST(Palette, ColourNumbersReachTheirMappedRegisters) {
  pc::HeadlessMachine m;
  pc::RunResult r = RunWithPalette(m, [&] {
    ApplyPalette(PaletteTable, 100);
    EXPECT_EQ(pc::DacRegisters()[20], (Rgb{42, 21, 0}));  // brown
    EXPECT_EQ(pc::DacRegisters()[56], (Rgb{21, 21, 21}));
    EXPECT_EQ(pc::DacRegisters()[63], (Rgb{63, 63, 63}));
  });
  EXPECT_EQ(r.exitCode, 0);
}

struct MapCase {
  std::uint16_t videoMode;
  bool mapped;
};

class DacIndexFor : public ::testing::TestWithParam<MapCase> {};

// Colour 3 has the same number with and without the map, while 6 and 9 tell the two apart.
TEST_P(DacIndexFor, VideoModeDecidesTheMap) {
  VideoMode = GetParam().videoMode;
  InitPalette();
  EXPECT_EQ(UseDacMap, GetParam().mapped);
  EXPECT_EQ(DacIndex(6), GetParam().mapped ? 20 : 6);
  EXPECT_EQ(DacIndex(9), GetParam().mapped ? 57 : 9);
  EXPECT_EQ(DacIndex(3), 3);
}

// Three rows share the low byte 02 and differ in the high byte, and of these only 09 turns the map
// on.
INSTANTIATE_TEST_SUITE_P(Modes, DacIndexFor,
                         ::testing::Values(MapCase{0x0902, true}, MapCase{0x0003, true},
                                           MapCase{0x0102, false}, MapCase{0x0A02, false}));

TEST(Palette, InitPaletteRestoresLoadTimeTableAndBrightness) {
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
  // Spoils one entry in all three components, and the brightness too, so that an InitPalette that
  // left them alone would fail below.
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
    // The table keeps the unscaled 100, while the DAC gets the entry blended for the current level
    // 150: red 100 + 50 * -37 / 100 = 82, green 0 + 31, blue unchanged at 63. The register then
    // holds 82 & 63 = 18 for red.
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
    // Both calls change the table and write one register, but at level 0 the scaled colour is
    // black. The new colours therefore exist only in the table until the level rises.
    MorphEntry(PaletteTable, 5, 0, 42, 20, 0);
    SetPaletteEntry(PaletteTable, 3, 1, 2, 3);
    EXPECT_EQ(pc::DacRegisterWrites() - w0, 2u);
    EXPECT_EQ(ShownColour(5), (Rgb{0, 0, 0}));
    EXPECT_EQ(ShownColour(3), (Rgb{0, 0, 0}));
    // A fade up leaves the DAC holding exactly the table.
    w0 = pc::DacRegisterWrites();
    // One level per step makes 100 steps of 16 writes. The last step is at level 100, where
    // scaling changes nothing, so the DAC can be compared with the table directly.
    FadeTo(PaletteTable, 100, 3);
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

// With no levels left to cross, the delay decides: 0 still reloads the 16 registers, so changed
// entries can be pushed out, while a delay above 0 returns without a write or a wait.
TEST(FadeTo, AtTargetDelayZeroLoadsAllAndDelayedWritesNothing) {
  pc::HeadlessMachine m;
  pc::RunResult r = RunWithPalette(m, [&] {
    ApplyPalette(PaletteTable, 100);
    std::uint64_t w0 = pc::DacRegisterWrites();
    std::uint64_t d0 = pc::TimerInterruptsDelivered();
    FadeTo(PaletteTable, 100, 0);
    EXPECT_EQ(pc::DacRegisterWrites() - w0, 16u);
    EXPECT_EQ(pc::TimerInterruptsDelivered(), d0);

    w0 = pc::DacRegisterWrites();
    const std::int64_t t0 = pc::ElapsedClocks();
    FadeTo(PaletteTable, 100, 3);
    EXPECT_EQ(pc::DacRegisterWrites(), w0);
    // Comparing clocks as well as interrupts also catches a wait too short to reach the next tick.
    EXPECT_EQ(pc::ElapsedClocks(), t0);
    EXPECT_EQ(pc::TimerInterruptsDelivered(), d0);
  });
  EXPECT_EQ(r.exitCode, 0);
}

// A step ends at the first tick that reaches its delay. The rows agree with 3 units a tick: 3
// takes one tick and 12 takes four, so the whole fade lasts 100 or 400 ticks.
struct FadeCase {
  std::uint16_t delay;
  std::uint64_t ticksPerStep;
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
    EXPECT_EQ(pc::TimerInterruptsDelivered() - d0, 100 * c.ticksPerStep);
    EXPECT_EQ(Brightness, 0);
    // The fade must leave the timer stopped, or the caller would inherit a running one.
    EXPECT_FALSE(TimerRunning);
    for (std::uint8_t colour = 0; colour < 16; ++colour) EXPECT_EQ(ShownColour(colour), (Rgb{0, 0, 0}));
  });
  EXPECT_EQ(r.exitCode, 0);
}

INSTANTIATE_TEST_SUITE_P(Delays, FadeOut, ::testing::Values(FadeCase{3, 1}, FadeCase{12, 4}),
                         [](const auto& row) { return "delay" + std::to_string(row.param.delay); });

// Each step times itself from its own start, even when the caller left the
// timer running long past the step's delay.
TEST(Palette, StepsTimeThemselvesWhenTimerWasRunning) {
  pc::HeadlessMachine m;
  pc::RunResult r = RunWithPalette(m, [&] {
    ApplyPalette(PaletteTable, 100);
    StartTimer();
    // Ten ticks are well past both delays used here. A step that trusted the old count would end
    // at once, with no tick delivered.
    for (int i = 0; i < 10; ++i) pc::WaitForInterrupt();
    std::uint64_t d0 = pc::TimerInterruptsDelivered();
    FadeTo(PaletteTable, 99, 3);
    EXPECT_EQ(pc::TimerInterruptsDelivered() - d0, 1u);

    StartTimer();
    for (int i = 0; i < 10; ++i) pc::WaitForInterrupt();
    d0 = pc::TimerInterruptsDelivered();
    // Only red differs, by one, so the morph is a single step. Its delay of 10 needs four ticks,
    // as three reach only 9.
    MorphEntry(PaletteTable, 5, 62, 28, 35, 10);
    EXPECT_EQ(pc::TimerInterruptsDelivered() - d0, 4u);
  });
  EXPECT_EQ(r.exitCode, 0);
}

// The poison change of colour 5, watched on the DAC once every tick.
TEST(MorphEntry, PinkToGreenInSixtyThreeSteps) {
  pc::HeadlessMachine m;
  std::vector<Rgb> shown;
  auto watch = [&] {
    // A colour stays up for four ticks and is seen repeatedly; storing it only when it differs
    // from the last leaves one element per step.
    if (shown.empty() || shown.back() != pc::DacRegisters()[5]) shown.push_back(pc::DacRegisters()[5]);
  };
  // The morph takes 63 * 4 = 252 ticks, so 300 looks cover it. Each look falls one clock after a
  // tick boundary.
  for (std::int64_t k = 0; k < 300; ++k) m.AtTime(k * kTick + 1, watch);
  std::uint64_t ticks = 0;
  std::uint64_t writes = 0;
  pc::RunResult r = RunWithPalette(m, [&] {
    ApplyPalette(PaletteTable, 100);
    watch();
    const std::uint64_t w0 = pc::DacRegisterWrites();
    const std::uint64_t d0 = pc::TimerInterruptsDelivered();
    // The components move one unit per step towards their targets, and the largest distance sets
    // the number of steps: 63 for red, against 14 for green and 15 for blue.
    MorphEntry(PaletteTable, 5, 0, 42, 20, 10);
    ticks = pc::TimerInterruptsDelivered() - d0;
    writes = pc::DacRegisterWrites() - w0;
    EXPECT_EQ(PaletteTable[5].red, 0);
    EXPECT_EQ(PaletteTable[5].green, 42);
    EXPECT_EQ(PaletteTable[5].blue, 20);
    EXPECT_FALSE(TimerRunning);
    // Already there: nothing written, nothing waited for.
    MorphEntry(PaletteTable, 5, 0, 42, 20, 10);
    EXPECT_EQ(pc::DacRegisterWrites() - w0, 63u);
    EXPECT_EQ(pc::TimerInterruptsDelivered() - d0, ticks);
  });
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(writes, 63u);
  EXPECT_EQ(ticks, 63u * 4);  // a step of delay 10 ends on its fourth tick
  // The starting pink and the 63 steps after it.
  ASSERT_EQ(shown.size(), 64u);
  EXPECT_EQ(shown[0], (Rgb{63, 28, 35}));
  // After 13 steps: 63 - 13, 28 + 13 and 35 - 13. One step later green stops at 42 while the
  // others go on.
  EXPECT_EQ(shown[13], (Rgb{50, 41, 22}));
  EXPECT_EQ(shown[14], (Rgb{49, 42, 21}));  // green has arrived
  EXPECT_EQ(shown[15], (Rgb{48, 42, 20}));  // blue has arrived
  EXPECT_EQ(shown[16], (Rgb{47, 42, 20}));
  EXPECT_EQ(shown[63], (Rgb{0, 42, 20}));
}

}  // namespace
