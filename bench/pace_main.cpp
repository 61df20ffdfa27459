// zk-bench-pace: the whole program on the host's steady clock, played from
// outside. The time between the starts of consecutive game steps, the length
// of the 100-step fades and of the slow fade before quitting, each against the
// bounds that the tick timer allows.
//
// The caterpillar has to survive a long game, and what lies in the garden
// depends on the time of day the machine starts at. So each run is first
// rehearsed on a virtual clock, where it takes a moment, until a start time
// and a route are found on which every planned game lasts; the run on the
// real clock then repeats it step for step (the program only ever counts
// ticks, never reads the host's time, so the same keys in the same steps give
// the same game).
#ifdef _WIN32
#include <windows.h>
#else
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "game_script.hpp"
#include "host/host_files.hpp"
#include "paced_front_end.hpp"
#include "program/game/program.hpp"
#include "stats.hpp"

namespace {

using bench::Burst;

struct Options {
  int longSteps = 305;
  int shortGames = 2;
  int shortSteps = 12;
  int runs = 2;
};

std::int64_t spinMarginNanos = -1;  // the front end's own punctual margin

// The process's CPU time so far, user and system, in milliseconds.
double ProcessCpuMs() {
#ifdef _WIN32
  FILETIME created, exited, kernel, user;
  if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return 0;
  const auto ticks = [](const FILETIME& t) {
    return static_cast<double>((static_cast<std::uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime);
  };
  return (ticks(kernel) + ticks(user)) / 1e4;  // 100 ns units
#else
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
#endif
}

double Ms(std::int64_t nanos) {
  return static_cast<double>(nanos) / 1e6;
}

struct PaceSamples {
  std::vector<double> stepIntervals, wakeLatency, drawLag;
  // Each interval in whole ticks: what the program waited, whatever the
  // host's wake-up added to or took from its two ends.
  std::vector<int> stepTicks;
  std::vector<double> fade3Totals, fade3Steps, fade12Totals, fade12Steps;
  int otherFadeRuns = 0;
};

void Collect(const bench::RunOutcome& run, bool longGameFirst, PaceSamples& out) {
  if (longGameFirst && !run.games.empty()) {
    const bench::GameRecord& game = run.games.front();
    const std::size_t steps = static_cast<std::size_t>(game.plannedEscStep);
    for (std::size_t i = 0; i < steps && i < game.stepBursts.size(); ++i) {
      const Burst& b = run.bursts[game.stepBursts[i]];
      out.wakeLatency.push_back(Ms(b.wakeNanos - b.wakeDeadlineNanos));
      out.drawLag.push_back(Ms(b.startNanos - b.wakeNanos));
      if (i == 0) continue;
      const Burst& previous = run.bursts[game.stepBursts[i - 1]];
      out.stepIntervals.push_back(Ms(b.startNanos - previous.startNanos));
      out.stepTicks.push_back(static_cast<int>(std::lround(out.stepIntervals.back() / bench::kTickMs)));
    }
  }
  // Fades: runs of bursts that only load the 16 colour registers.
  const auto pure = [](const Burst& b) { return b.dacWrites == 16 && b.otherChanges == 0; };
  for (std::size_t i = 0; i < run.bursts.size();) {
    if (!pure(run.bursts[i])) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < run.bursts.size() && pure(run.bursts[j])) ++j;
    std::vector<double> steps;
    for (std::size_t k = i + 1; k < j; ++k)
      steps.push_back(Ms(run.bursts[k].startNanos - run.bursts[k - 1].startNanos));
    // The fades counted here are followed at once by the program's next
    // drawing, so the burst after the last step marks the end of its wait.
    if (j - i == 100 && j < run.bursts.size()) {
      const std::int64_t end = run.bursts[j].startNanos;
      steps.push_back(Ms(end - run.bursts[j - 1].startNanos));
      const double total = Ms(end - run.bursts[i].startNanos);
      std::vector<double> sorted = steps;
      std::sort(sorted.begin(), sorted.end());
      const bool slow = sorted[sorted.size() / 2] > 2 * bench::kTickMs;
      (slow ? out.fade12Totals : out.fade3Totals).push_back(total);
      auto& stepSink = slow ? out.fade12Steps : out.fade3Steps;
      stepSink.insert(stepSink.end(), steps.begin(), steps.end());
    } else {
      ++out.otherFadeRuns;  // a fade whose first step shares a burst with drawing
    }
    i = j;
  }
}

int ParseInt(const char* text) {
  return std::atoi(text);
}

}  // namespace

int main(int argc, char** argv) {
  pc::UseFileStore(&pc::host::ProgramFiles());  // the game\'s record file on disk, as in the program
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--quick") {
      options.longSteps = 25;
      options.shortGames = 1;
      options.runs = 1;
    } else if (arg == "--steps" && hasValue) {
      options.longSteps = ParseInt(argv[++i]);
    } else if (arg == "--short-games" && hasValue) {
      options.shortGames = ParseInt(argv[++i]);
    } else if (arg == "--runs" && hasValue) {
      options.runs = ParseInt(argv[++i]);
    } else if (arg == "--spin-margin-us" && hasValue) {
      spinMarginNanos = 1000LL * ParseInt(argv[++i]);
    } else {
      std::fprintf(
          stderr,
          "usage: zk-bench-pace [--quick] [--steps N] [--short-games N] [--runs N] [--spin-margin-us N]\n"
          "  plays the program on the real clock: one game of N steps (default 305), then\n"
          "  short games, in each of the runs; reports step, fade and quit-fade timings.\n"
          "  --spin-margin-us: a sleep through several ticks wakes that long early and polls\n"
          "  up to its deadline (default 300; 0: plain sleeps, as a measure of the host's latency)\n");
      return 2;
    }
  }

  // The record file goes into a directory of its own.
#ifdef _WIN32
  std::error_code error;
  const std::filesystem::path dir = std::filesystem::temp_directory_path(error) /
                                    ("zk-bench-pace-" + std::to_string(GetCurrentProcessId()));
  std::filesystem::create_directories(dir, error);
  std::filesystem::current_path(dir, error);
  if (error) {
    std::fprintf(stderr, "zk-bench-pace: temporary directory: %s\n", error.message().c_str());
    return 1;
  }
#else
  char dirTemplate[] = "/tmp/zk-bench-pace-XXXXXX";
  const char* dir = mkdtemp(dirTemplate);
  if (dir == nullptr || chdir(dir) != 0) {
    std::perror("zk-bench-pace: temporary directory");
    return 1;
  }
#endif

  const double tick = bench::kTickMs;
  const double stepLow = bench::FloorTenth(73 * tick), stepHigh = bench::CeilTenth(74 * tick);
  const double fade3Low = bench::FloorTenth(99 * tick), fade3High = bench::CeilTenth(100 * tick);
  const double fade12Low = bench::FloorTenth(399 * tick), fade12High = bench::CeilTenth(400 * tick);

  PaceSamples samples;
  int status = 0;
  int nextSecond = 0;
  for (int run = 0; run < options.runs; ++run) {
    const int longSteps = run == 0 ? options.longSteps : 0;
    bench::RunPlan plan;
    int rehearsals = 0;
    const std::int64_t searchStart = bench::MonotonicNanos();
    if (!bench::FindRun(nextSecond, longSteps, options.shortGames, options.shortSteps, plan, rehearsals)) {
      std::printf("run %d: no start time and route found on which every game lasts\n", run + 1);
      status = 1;
      break;
    }
    nextSecond = plan.start.minutes * 60 + plan.start.seconds + 1;
    std::printf(
        "run %d: start %02d:%02d:%02d, %zu game(s); long game: %s; found in %d rehearsal(s), %.1f s\n",
        run + 1, plan.start.hours, plan.start.minutes, plan.start.seconds, plan.games.size(),
        longSteps > 0 ? plan.games.front().route.Describe().c_str() : "none", rehearsals,
        Ms(bench::MonotonicNanos() - searchStart) / 1000);
    std::fflush(stdout);

    const double cpuBefore = ProcessCpuMs();
    const std::int64_t wallStart = bench::MonotonicNanos();
    const bench::RunOutcome real = bench::Play(plan, true, spinMarginNanos);
    const double wall = Ms(bench::MonotonicNanos() - wallStart);
    std::printf("  played in %.1f s on the real clock, CPU %.2f %% of one core\n", wall / 1000,
                100 * (ProcessCpuMs() - cpuBefore) / wall);
    for (std::size_t g = 0; g < real.games.size(); ++g) {
      std::printf("  game %zu: %zu steps seen, Esc planned in step %d%s\n", g + 1,
                  real.games[g].stepBursts.size(), real.games[g].plannedEscStep,
                  real.games[g].Complete() ? "" : "  (NOT as rehearsed)");
    }
    if (!real.complete) {
      std::printf("  the run on the real clock did not go as rehearsed (exit code %d)\n", real.exitCode);
      status = 1;
    }
    Collect(real, longSteps > 0, samples);
  }

  std::printf("\npace of the game (one tick = %.4f ms; a step waits 73 to 74 ticks)%s\n", tick,
              spinMarginNanos == 0 ? ", plain sleeps only" : "");
  bench::PrintSummary("step interval", bench::Summarise(samples.stepIntervals, stepLow, stepHigh), stepLow,
                      stepHigh);
  {
    std::map<int, int> ticks;
    for (int t : samples.stepTicks) ++ticks[t];
    std::printf("  %-22s", "step in whole ticks");
    for (const auto& [t, n] : ticks) std::printf("  %d ticks: %d", t, n);
    std::printf("\n");
  }
  bench::PrintSummary("  timer wake latency", bench::Summarise(samples.wakeLatency, 1, 0), 1, 0);
  bench::PrintSummary("  wake to first draw", bench::Summarise(samples.drawLag, 1, 0), 1, 0);
  std::printf("fade of 100 steps at delay 3 (a step is one tick; the first 0 to 1 tick)\n");
  bench::PrintSummary("fade total", bench::Summarise(samples.fade3Totals, fade3Low, fade3High), fade3Low,
                      fade3High);
  bench::PrintSummary("  fade step", bench::Summarise(samples.fade3Steps, 1, 0), 1, 0);
  std::printf("fade before quitting, 100 steps at delay 12 (a step is four ticks; the first 3 to 4)\n");
  bench::PrintSummary("quit fade total", bench::Summarise(samples.fade12Totals, fade12Low, fade12High),
                      fade12Low, fade12High);
  bench::PrintSummary("  quit fade step", bench::Summarise(samples.fade12Steps, 1, 0), 1, 0);
  std::printf("(%d fade(s) of 99 pure steps not counted: their first step shares a burst with drawing)\n",
              samples.otherFadeRuns);

  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
  return status;
}
