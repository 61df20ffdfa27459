// zk-bench-draw: what one game step draws, each picture of a garden cell,
// the full-screen fills, a fade step's loading of the colour registers, and
// a front end's conversion of the whole screen through the DAC.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>

#include "frontends/headless/headless.hpp"
#include "platform/render.hpp"
#include "program/game/garden.hpp"
#include "program/graphics/drawing.hpp"
#include "program/graphics/palette.hpp"
#include "program/graphics/startup.hpp"
#include "program/graphics/text_helpers.hpp"

namespace {

// A machine in the graphics mode with the program's colours loaded; nothing
// ticks, since no timer handler is installed.
pc::HeadlessMachine& Machine() {
  static pc::HeadlessMachine machine;
  return machine;
}

void EnterGraphics() {
  pc::ResetMachine(Machine());
  pc::SeedRandom(1);
  StartGraphics();
  InitPalette();
  ApplyPalette(PaletteTable, 100);
  SetTextStyle(0, 0, 2);
}

void SetCell(int column, int row, CellKind kind) {
  Garden[static_cast<std::size_t>(column)][static_cast<std::size_t>(row)] = kind;
}

// The heaviest step: the tail cell repainted, the plain head disc over the
// old eyes, the eaten item's cell cleared, the score redrawn, connector, head
// and eyes, and a new poison item drawn. The caterpillar goes right from
// (6, 4) to (7, 4), its tail leaving (3, 4); the poison appears at (10, 7).
void BM_GameStepDrawing(benchmark::State& state) {
  EnterGraphics();
  std::uint16_t score = 0;
  for (auto _ : state) {
    SetFillStyle(1, 5);
    SetColor(5);
    FillEllipse(6 * 40 + 60, 4 * 40 + 70, 10, 10);  // the previous head, now plain
    SetCell(3, 4, CellKind::Empty);
    DrawCell(3, 4);  // the tail's cell as bare lawn
    SetFillStyle(9, 2);
    Bar(7 * 40 + 40, 4 * 40 + 50, 7 * 40 + 79, 4 * 40 + 89);  // the item eaten there
    BoxedText(500, 10, 7, 0, NumberText(++score));
    SetFillStyle(1, 5);
    SetColor(5);
    Bar(6 * 40 + 60, 4 * 40 + 60, 7 * 40 + 60, 4 * 40 + 80);  // the connector
    FillEllipse(7 * 40 + 60, 4 * 40 + 70, 10, 10);            // the new head
    SetFillStyle(1, 0);
    SetColor(8);
    FillEllipse(7 * 40 + 65, 4 * 40 + 64, 2, 2);  // the eyes
    FillEllipse(7 * 40 + 65, 4 * 40 + 76, 2, 2);
    SetCell(10, 7, CellKind::Poison);
    DrawCell(10, 7);  // the new item
    benchmark::DoNotOptimize(pc::VideoMemory()[0]);
  }
}
BENCHMARK(BM_GameStepDrawing);

void BM_DrawCell(benchmark::State& state) {
  EnterGraphics();
  const auto kind = static_cast<CellKind>(state.range(0));
  constexpr std::array<const char*, 5> kNames = {"Empty", "Leaf", "Herb", "Poison", "Body"};
  state.SetLabel(kNames[static_cast<std::size_t>(state.range(0))]);
  SetCell(4, 3, kind);
  for (auto _ : state) {
    DrawCell(4, 3);
    benchmark::DoNotOptimize(pc::VideoMemory()[0]);
  }
}
BENCHMARK(BM_DrawCell)->DenseRange(0, 4);

void BM_ClearDevice(benchmark::State& state) {
  EnterGraphics();
  for (auto _ : state) {
    ClearDevice();
    benchmark::DoNotOptimize(pc::VideoMemory()[0]);
  }
}
BENCHMARK(BM_ClearDevice);

// The title screen's lawn: the whole screen in a pattern (8 cross-hatch, 9 interleave).
void BM_FullScreenBar(benchmark::State& state) {
  EnterGraphics();
  SetFillStyle(static_cast<std::uint8_t>(state.range(0)), 2);
  for (auto _ : state) {
    Bar(0, 0, 639, 479);
    benchmark::DoNotOptimize(pc::VideoMemory()[0]);
  }
}
BENCHMARK(BM_FullScreenBar)->Arg(8)->Arg(9);

// One fade step: all 16 colour registers at a new brightness level.
void BM_FadeStepDac(benchmark::State& state) {
  EnterGraphics();
  std::uint8_t level = 0;
  for (auto _ : state) {
    ApplyPalette(PaletteTable, level);
    level = static_cast<std::uint8_t>(level == 100 ? 0 : level + 1);
  }
  benchmark::DoNotOptimize(pc::DacRegisters()[0]);
}
BENCHMARK(BM_FadeStepDac);

// The front end's picture of the whole screen: every pixel through the
// attribute map and the DAC. Arg 1: the garden in the graphics mode;
// arg 0: the 80 x 25 text screen.
void BM_RenderScreen(benchmark::State& state) {
  EnterGraphics();
  if (state.range(0) == 1) {
    SetFillStyle(9, 2);
    Bar(0, 0, 639, 479);
    state.SetLabel("graphics 640x480");
  } else {
    pc::SetVideoMode(pc::kBiosTextMode);
    std::uint8_t* text = pc::TextScreenMemory();
    for (std::size_t i = 0; i < pc::kTextScreenBytes; i += 2) {
      text[i] = static_cast<std::uint8_t>('A' + i / 2 % 26);
      text[i + 1] = static_cast<std::uint8_t>(i / 2 % 128);
    }
    state.SetLabel("text 80x25");
  }
  pc::Picture picture;
  for (auto _ : state) {
    pc::RenderScreen(picture, false);
    benchmark::DoNotOptimize(picture.pixels.data());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(picture.pixels.size()));
}
BENCHMARK(BM_RenderScreen)->Arg(1)->Arg(0);

}  // namespace

BENCHMARK_MAIN();
