// zk-bench-records: writes the runs that the window's CPU is measured on, as
// input records that `zirkovan --replay` plays tick for tick, so the packaged
// binary plays a known game in the window with no one at the keys:
//
//   long.rec    one long game round a loop (it lasts: rehearsed first), then "konec"
//   deaths.rec  games that go straight up until they die (of poison at least
//               once, at the fence otherwise), each with its fades and end screen
//   fades.rec   the story screen shown and left again and again: four fades a
//               round, nothing else but a few bars of drawing
//
// Each run is rehearsed on the virtual clock, its keys typed right after
// ticks as a recorded run has them, and then checked by a replay of the
// record on the headless machine, which must end with "konec" at the same
// moment. `spans` gets one line per run, times in seconds from the run's
// start: the span to measure over, then figures of it:
//
//   long   FIRST_STEP LAST_STEP END  STEPS
//   deaths FIRST_KEY  END       END  DEATHS POISONED
//   fades  FIRST_FADE LAST_FADE END  FADE_STEPS
//
//   zk-bench-records [--steps N] [--games N] [--rounds N] DIR
#include <getopt.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "frontends/headless/headless.hpp"
#include "game_script.hpp"
#include "host/host_files.hpp"
#include "platform/input_record.hpp"
#include "platform/pc_scancodes.hpp"
#include "platform/run_input.hpp"
#include "program/game/play_observer.hpp"
#include "program/game/program.hpp"

namespace {

constexpr pc::Key kEnter{13, pc::scan::kEnter};
constexpr pc::Key kUp{0, pc::scan::kUp};
constexpr pc::Key kDown{0, pc::scan::kDown};
constexpr std::int64_t kKeyDelayNanos = 50'000'000;
constexpr const char* kRecordFile = "ZIRKOVAN.REK";

double Seconds(std::int64_t nanos) {
  return static_cast<double>(nanos) / 1e9;
}

struct Rehearsal {
  pc::TimeOfDay start{};
  std::vector<pc::TickKey> keys;
  std::vector<bench::Burst> bursts;
  std::vector<std::int64_t> keyNanos;  // when each key was typed
  std::int64_t endNanos = 0;
  int exitCode = -1;
};

// Plays the whole program on the virtual clock with a driver that answers
// every wait for a key.
template <typename OnWait>
Rehearsal Rehearse(pc::TimeOfDay start, OnWait onWait) {
  bench::Driver driver;
  driver.onInputWait = [&](bench::PacedFrontEnd& fe) { onWait(fe, fe.NowNanos() + kKeyDelayNanos); };
  bench::PacedFrontEnd fe(false, start, driver);
  fe.SetVirtualLimitNanos(3600 * bench::kNanosPerSecond);
  fe.TypeKeyAt(bench::kTitleKeyNanos, kEnter);  // the title is not what is measured
  // Recorded by the machine, as a window's run is: keys right after ticks.
  struct Lines final : pc::RecordWriter {
    std::string text;
    void WriteLine(std::string_view line) override { text.append(line).append("\n"); }
  } lines;
  std::filesystem::remove(kRecordFile);  // every rehearsal starts without a record
  Rehearsal r;
  r.start = start;
  try {
    r.exitCode = pc::RunProgram(fe, ZirkovanMain, pc::RecordingTo(lines, kRecordFile));
  } catch (const bench::VirtualTimeLimit&) {
    r.exitCode = -1;
  }
  std::istringstream in(lines.text);
  pc::InputRecord record;
  std::string error;
  if (pc::ParseInputRecord(in, record, error)) r.keys = std::move(record.keys);
  r.bursts = fe.Bursts();
  for (const bench::TypedKey& k : fe.TypedKeys()) r.keyNanos.push_back(k.atNanos);
  r.endNanos = fe.NowNanos();
  return r;
}

// The record replayed on the headless machine: it must end with 0 when the
// rehearsal ended, within a tick.
bool ReplayAgrees(const Rehearsal& r, int& frames) {
  frames = 0;
  pc::HeadlessConfig config;
  config.startTime = r.start;
  pc::HeadlessMachine machine(config);
  pc::InputRecord record;
  record.start = r.start;
  record.keys = r.keys;
  PlayObserver = [&frames](PlayMoment moment) {
    if (moment == PlayMoment::FrameDone) ++frames;
  };
  // A replay keeps the record file in memory, as recorded: none.
  const pc::RunResult result = machine.Run(ZirkovanMain, pc::ReplayOf(std::move(record), kRecordFile));
  PlayObserver = nullptr;
  const std::int64_t end = machine.Now() * bench::kNanosPerSecond / pc::kPitInputHz;
  const auto tick = static_cast<std::int64_t>(bench::kTickMs * 1e6);
  return result.exitCode == 0 && !result.timedOut && std::llabs(end - r.endNanos) <= tick;
}

bool Write(const std::filesystem::path& path, const Rehearsal& r) {
  pc::InputRecord record;  // with no file read: the record file is missing, as in the rehearsal
  record.start = r.start;
  record.keys = r.keys;
  std::ofstream out(path);
  out << pc::InputRecordText(record);
  return static_cast<bool>(out.flush());
}

pc::TimeOfDay TimeAt(int seconds) {
  return {static_cast<std::uint8_t>(12 + seconds / 3600), static_cast<std::uint8_t>(seconds / 60 % 60),
          static_cast<std::uint8_t>(seconds % 60), 0};
}

// Enter starts a game, which nobody steers: the caterpillar goes up until it
// dies. Any key ends the end screen; then "konec" (Up wraps round to it).
Rehearsal Deaths(pc::TimeOfDay start, int games) {
  int waits = 0;
  return Rehearse(start, [&](bench::PacedFrontEnd& fe, std::int64_t at) {
    const int game = waits / 2;
    if (game < games) {
      fe.TypeKeyAt(at, kEnter);  // a game from the menu, or the end screen's key
    } else if (waits == 2 * games) {
      fe.TypeKeyAt(at, kUp);
    } else {
      fe.TypeKeyAt(at, kEnter);
    }
    ++waits;
  });
}

// Down twice to "o hre", Enter, a key when the story is shown; the menu
// comes back with "Start!" chosen. After the rounds, "konec".
Rehearsal Fades(pc::TimeOfDay start, int rounds) {
  int waits = 0;
  return Rehearse(start, [&](bench::PacedFrontEnd& fe, std::int64_t at) {
    const int round = waits / 4, within = waits % 4;
    if (round < rounds) {
      fe.TypeKeyAt(at, within < 2 ? kDown : kEnter);
    } else {
      fe.TypeKeyAt(at, within == 0 ? kUp : kEnter);
    }
    ++waits;
  });
}

int Usage() {
  std::fprintf(stderr, "usage: zk-bench-records [--steps N] [--games N] [--rounds N] DIR\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  pc::UseFileStore(&pc::host::ProgramFiles());  // the game\'s record file on disk, as in the program
  int steps = 640, games = 4, rounds = 10;
  static const option options[] = {{"steps", required_argument, nullptr, 's'},
                                   {"games", required_argument, nullptr, 'g'},
                                   {"rounds", required_argument, nullptr, 'r'},
                                   {nullptr, 0, nullptr, 0}};
  for (int c; (c = getopt_long(argc, argv, "s:g:r:", options, nullptr)) != -1;) {
    if (c == 's') {
      steps = std::max(2, std::atoi(optarg));
    } else if (c == 'g') {
      games = std::max(1, std::atoi(optarg));
    } else if (c == 'r') {
      rounds = std::max(1, std::atoi(optarg));
    } else {
      return Usage();
    }
  }
  if (argc - optind != 1) return Usage();
  const std::filesystem::path dir = std::filesystem::absolute(argv[optind]);
  std::filesystem::create_directories(dir / "scratch");
  std::filesystem::current_path(dir / "scratch");
  std::ofstream spans(dir / "spans");
  int status = 0;
  int frames = 0;

  // The long game: a start time and a loop on which it lasts.
  bench::RunPlan plan;
  plan.keysAfterTicks = true;
  plan.hurriesTitle = true;  // the title is not what is measured
  int rehearsals = 0;
  if (bench::FindRun(0, steps, 0, 0, plan, rehearsals)) {
    const bench::RunOutcome outcome = bench::Play(plan, false);
    Rehearsal r;
    r.start = plan.start;
    r.keys = outcome.tickKeys;
    r.bursts = outcome.bursts;
    r.endNanos = outcome.bursts.back().startNanos;
    const bench::GameRecord& game = outcome.games.front();
    // The end: the last fade, before "konec" leaves; the replay's end is a
    // few instructions later.
    const std::int64_t first = outcome.bursts[game.stepBursts.front()].startNanos;
    const std::int64_t last = outcome.bursts[game.stepBursts.back()].startNanos;
    if (outcome.complete && ReplayAgrees(r, frames) && Write(dir / "long.rec", r)) {
      std::printf("long game: start %02d:%02d:%02d, %s, %zu steps, %d frames replayed\n", plan.start.hours,
                  plan.start.minutes, plan.start.seconds, plan.games.front().route.Describe().c_str(),
                  game.stepBursts.size(), frames);
      spans << "long " << Seconds(first) << ' ' << Seconds(last) << ' ' << Seconds(r.endNanos) << ' '
            << game.stepBursts.size() << '\n';
    } else {
      std::fprintf(stderr, "zk-bench-records: the long game's record does not replay as rehearsed\n");
      status = 1;
    }
  } else {
    std::fprintf(stderr, "zk-bench-records: no long game of %d steps found\n", steps);
    status = 1;
  }

  // Deaths: the first start time whose games end by dying, one of poison.
  bool deathsFound = false;
  for (int second = 0; second < 600 && !deathsFound; ++second) {
    const Rehearsal r = Deaths(TimeAt(second), games);
    if (r.exitCode != 0) continue;
    // The caterpillar's colour changes one register a step; a fade loads 16
    // (steps whose ticks were already due when a key came run together).
    int poisoned = 0, poisonSteps = 0;
    bool inChange = false;
    for (const bench::Burst& b : r.bursts) {
      const bool step = b.otherChanges == 0 && b.dacWrites % 16 != 0;
      poisoned += step && !inChange ? 1 : 0;
      poisonSteps += step ? 1 : 0;
      inChange = step;
    }
    if (poisoned == 0) continue;
    deathsFound = true;
    if (!ReplayAgrees(r, frames) || !Write(dir / "deaths.rec", r)) {
      std::fprintf(stderr, "zk-bench-records: the deaths' record does not replay as rehearsed\n");
      status = 1;
      break;
    }
    // From the first Enter in the menu to the end.
    const std::int64_t firstKey = r.keyNanos.empty() ? 0 : r.keyNanos.front();
    std::printf("deaths: %d games, %d frames, %d of poison (%d steps of the colour's change)\n", games,
                frames, poisoned, poisonSteps);
    spans << "deaths " << Seconds(firstKey) << ' ' << Seconds(r.endNanos) << ' ' << Seconds(r.endNanos) << ' '
          << games << ' ' << poisoned << '\n';
  }
  if (!deathsFound) {
    std::fprintf(stderr, "zk-bench-records: no start time found whose games die of poison\n");
    status = 1;
  }

  // Fades: the story screen, again and again.
  {
    const Rehearsal r = Fades(TimeAt(0), rounds);
    // From the first round's Enter to the Up that goes to "konec": the
    // fades of every round, the drawing of the screens and the short waits
    // for the keys; "konec"'s own fade is left out.
    const auto at = [&r](std::size_t key) { return key < r.keyNanos.size() ? r.keyNanos[key] : r.endNanos; };
    const std::int64_t first = at(2), last = at(4 * static_cast<std::size_t>(rounds));
    std::uint64_t loads = 0;
    for (const bench::Burst& b : r.bursts) {
      if (b.otherChanges == 0 && b.startNanos >= first && b.startNanos < last) loads += b.dacWrites;
    }
    const std::uint64_t fadeSteps = loads / 16;
    if (r.exitCode == 0 && ReplayAgrees(r, frames) && Write(dir / "fades.rec", r)) {
      std::printf("fades: %d rounds, %llu fade steps\n", rounds, static_cast<unsigned long long>(fadeSteps));
      spans << "fades " << Seconds(first) << ' ' << Seconds(last) << ' ' << Seconds(r.endNanos) << ' '
            << fadeSteps << '\n';
    } else {
      std::fprintf(stderr, "zk-bench-records: the fades' record does not replay as rehearsed\n");
      status = 1;
    }
  }
  std::filesystem::current_path(dir);
  std::error_code ignored;
  std::filesystem::remove_all(dir / "scratch", ignored);
  return status;
}
