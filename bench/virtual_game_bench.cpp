// zk-bench-virtual: a scripted game of 1000 steps on the headless machine,
// whose clock is virtual, in host time. The whole run (splash, menu, the
// game, the fade before quitting) and the game alone.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "host/host_files.hpp"
#include "program/game/play.hpp"
#include "program/game/play_observer.hpp"
#include "program/game/program.hpp"
#include "replay.hpp"

namespace {

constexpr int kSteps = 1000;

const bench::Replay* TheReplay() {
  static bench::Replay replay;
  static const bool ready = bench::PrepareReplay(kSteps, replay);
  return ready ? &replay : nullptr;
}

struct Timing {
  int frames = 0;
  std::int64_t setUpDone = 0, gameOver = 0;
};

// Runs the replay once; false when the game did not go as rehearsed.
bool RunOnce(const bench::Replay& replay, Timing& timing) {
  timing = {};
  PlayObserver = [&timing](PlayMoment moment) {
    if (moment == PlayMoment::FrameDone) ++timing.frames;
    if (moment == PlayMoment::SetUpDone) timing.setUpDone = bench::MonotonicNanos();
    if (moment == PlayMoment::GameOver) timing.gameOver = bench::MonotonicNanos();
  };
  pc::HeadlessConfig config;
  config.startTime = replay.plan.start;
  pc::HeadlessMachine machine(config);
  bench::TypeReplayKeys(machine, replay);
  const pc::RunResult result = machine.Run(ZirkovanMain);
  PlayObserver = nullptr;
  // FrameDone comes before the Esc test, so the Esc step counts too.
  return result.exitCode == 0 && !result.timedOut && timing.frames == replay.steps;
}

// The replay once an iteration; gameOnly times each from the end of the
// game's set-up to the end of its play (the benchmark's manual time), else
// the whole run is timed and labelled with its route.
void RunReplays(benchmark::State& state, bool gameOnly) {
  const bench::Replay* replay = TheReplay();
  if (replay == nullptr) {
    state.SkipWithError("no route found on which a game lasts 1000 steps");
    return;
  }
  Timing timing;
  for (auto _ : state) {
    if (!RunOnce(*replay, timing)) {
      state.SkipWithError("the replayed game did not last as rehearsed");
      return;
    }
    if (gameOnly) state.SetIterationTime(static_cast<double>(timing.gameOver - timing.setUpDone) / 1e9);
  }
  state.counters["steps"] = timing.frames;
  if (!gameOnly) state.SetLabel(replay->plan.games.front().route.Describe());
}

void BM_VirtualRun1000Steps(benchmark::State& state) {
  RunReplays(state, false);
}
BENCHMARK(BM_VirtualRun1000Steps)->Unit(benchmark::kMillisecond);

// From the end of the game's set-up to the end of its play: the 1000 steps.
void BM_VirtualGame1000Steps(benchmark::State& state) {
  RunReplays(state, true);
}
BENCHMARK(BM_VirtualGame1000Steps)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  pc::UseFileStore(&pc::host::ProgramFiles());  // the game\'s record file on disk, as in the program
  // The record file the games write goes into a directory of their own.
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "zk-bench-virtual";
  std::filesystem::create_directories(dir);
  std::filesystem::current_path(dir);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ignored;
  std::filesystem::current_path("/", ignored);
  std::filesystem::remove_all(dir, ignored);
  return 0;
}
