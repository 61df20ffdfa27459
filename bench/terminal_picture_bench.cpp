// zk-bench-terminal-picture: the terminal writer's work for one picture, on
// the headless machine (no pseudo-terminal, no game's randomness): a game
// step's change (a head moved one cell, the score redrawn) and a fade step
// (the colours alone), in each mode. "Kept" is the front end's path: the
// shared picture brought up from the changed tiles, the writer's copy and
// its picture made again where they fall, and the encoder's bytes. "Whole"
// is the conversion alone of the whole screen for every picture (what the
// writer did before, without the comparing of whole pictures it also did).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "frontends/headless/headless.hpp"
#include "frontends/terminal/block_encoder.hpp"
#include "frontends/terminal/kept_pictures.hpp"
#include "frontends/terminal/kitty_encoder.hpp"
#include "frontends/terminal/sixel_encoder.hpp"
#include "frontends/terminal/terminal_picture.hpp"
#include "platform/render.hpp"
#include "program/graphics/drawing.hpp"
#include "program/graphics/palette.hpp"
#include "program/graphics/startup.hpp"
#include "program/graphics/text_helpers.hpp"

namespace {

using namespace pc::term;

pc::HeadlessMachine& Machine() {
  static pc::HeadlessMachine machine;
  return machine;
}

void EnterGarden() {
  pc::ResetMachine(Machine());
  StartGraphics();
  InitPalette();
  ApplyPalette(PaletteTable, 100);
  SetTextStyle(0, 0, 2);
  SetFillStyle(9, 2);
  Bar(0, 0, 639, 479);
}

// The head goes from one cell to the next and back, so every step changes
// pixels; the score is drawn again.
void GameStep(int step) {
  const int from = step % 2 == 0 ? 6 : 7, to = step % 2 == 0 ? 7 : 6;
  SetFillStyle(9, 2);
  Bar(static_cast<std::int16_t>(from * 40 + 40), 210, static_cast<std::int16_t>(from * 40 + 79), 249);
  SetFillStyle(1, 5);
  SetColor(5);
  FillEllipse(static_cast<std::int16_t>(to * 40 + 60), 230, 10, 10);
  BoxedText(500, 10, 7, 0, NumberText(static_cast<std::uint16_t>(step % 1000)));
}

void FadeStep(int step) {
  ApplyPalette(PaletteTable, static_cast<std::uint8_t>(50 + step % 51));
}

enum Mode { kKitty, kSixel, kBlocks };
const char* const kModeNames[] = {"kitty 640x480", "sixel 16 registers 640x480", "blocks 96x36"};

struct Writer {
  pc::IndexedPicture shared;
  pc::ScreenSeen seen;
  KeptPictures pictures;
  KittyEncoder kitty;
  SixelEncoder sixel;
  BlockEncoder blocks;
  std::vector<PixelRect> changed;

  std::size_t Picture(Mode mode) {
    pictures.Take(shared, UpdateIndexed(shared, seen, false));
    switch (mode) {
      case kKitty:
        return kitty.Update(pictures.Rgb({640, 480}, changed), changed).size();
      case kSixel:
        return sixel.Update(pictures.Registers({640, 480}, 16, changed), {20, 0, 0}, changed).size();
      case kBlocks:
        return blocks.Update(pictures, 100, 40, true).size();
    }
    return 0;
  }
};

void Kept(benchmark::State& state, void (*change)(int)) {
  EnterGarden();
  const auto mode = static_cast<Mode>(state.range(0));
  state.SetLabel(kModeNames[mode]);
  Writer writer;
  writer.Picture(mode);
  std::size_t bytes = 0;
  int step = 0;
  for (auto _ : state) {
    change(step++);
    bytes += writer.Picture(mode);
  }
  state.counters["bytes"] = benchmark::Counter(static_cast<double>(bytes) / static_cast<double>(step));
}

void Whole(benchmark::State& state, void (*change)(int)) {
  EnterGarden();
  const auto mode = static_cast<Mode>(state.range(0));
  state.SetLabel(kModeNames[mode]);
  int step = 0;
  for (auto _ : state) {
    change(step++);
    const IndexedPicture screen = CaptureVgaPicture();
    switch (mode) {
      case kKitty:
        benchmark::DoNotOptimize(ScaleToRgb(screen, {640, 480}).pixels.data());
        break;
      case kSixel:
        benchmark::DoNotOptimize(ScaleToRegisters(screen, {640, 480}, 16).pixels.data());
        break;
      case kBlocks:
        benchmark::DoNotOptimize(ScaleByArea(screen, 96, 72).data());
        break;
    }
  }
}

void BM_GameStepKept(benchmark::State& state) {
  Kept(state, GameStep);
}
void BM_GameStepWholeConversion(benchmark::State& state) {
  Whole(state, GameStep);
}
void BM_FadeStepKept(benchmark::State& state) {
  Kept(state, FadeStep);
}
void BM_FadeStepWholeConversion(benchmark::State& state) {
  Whole(state, FadeStep);
}
BENCHMARK(BM_GameStepKept)->DenseRange(kKitty, kBlocks);
BENCHMARK(BM_GameStepWholeConversion)->DenseRange(kKitty, kBlocks);
BENCHMARK(BM_FadeStepKept)->DenseRange(kKitty, kBlocks);
BENCHMARK(BM_FadeStepWholeConversion)->DenseRange(kKitty, kBlocks);

}  // namespace

BENCHMARK_MAIN();
