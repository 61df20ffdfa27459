// zirkovan-headless: runs the game on the headless machine, with a virtual
// clock, scripted keys and screenshots, for checks by hand and by scripts.
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "frontends/headless/headless.hpp"
#include "game/program.hpp"
#include "game/record.hpp"
#include "host/host_files.hpp"
#include "host/program_arguments.hpp"
#include "host/standard_descriptors.hpp"
#include "platform/input_record.hpp"
#include "zirkovan_version.hpp"

namespace {

constexpr int kUsageError = 2;
constexpr int kTimedOutStatus = 124;

constexpr const char* kUsage = R"(Usage: zirkovan-headless [options]

Runs the game on an emulated PC whose clock is virtual: time passes only
while the game waits, so a long session takes a moment.

Options:
  --start H:MM[:SS[.hh]]  time of day the machine starts at (default 12:00:00)
  --key TIME:KEY          type KEY at virtual time TIME (repeatable)
  --script FILE           keys from FILE, one "TIME KEY" a line, '#' comments;
                          or an input record of zirkovan --record-input,
                          replayed tick for tick from its start time and
                          record file (which it writes into the run's folder)
  --shot TIME:FILE        save the screen as a PNG at TIME, or at the run's
                          end when TIME is "end" (repeatable)
  --hold TIME:DURATION    hold the PC still from TIME for DURATION, as the
                          window does while minimised (repeatable)
  --dir DIR               run in DIR, where the record file ZIRKOVAN.REK lives
  --limit TIME            cut the run off at TIME (default 3600s)
  --display KIND          vga (default), none (a terminal without graphics)
                          or novga (graphics, but no 640 x 480 x 16 mode)
  --input-ends            standard input ends once the last key is typed
  --help                  this text
  --version               the version

TIME is a whole number with a unit: 1500ms (or plain 1500), 40t for fast
timer ticks of 3276 clocks (about 2.75 ms), or 3s. Times are those of the
world outside, which a hold does not stop: a key given for a time inside a
hold is typed at its end.
KEY is Enter, Esc, Up, Down, Left, Right, Space, Tab, Backspace, Ctrl+C,
Ctrl+Break, or one character (P, a, 7, ...).

The game's standard output is passed through. The exit code goes to
standard error as "exit code N", and is also this program's exit status;
a run cut off by the time limit reports "time limit reached" and exits 124.

Example: zirkovan-headless --key 9s:Enter --key 12s:Esc --shot 10s:game.png
)";

struct Options {
  pc::HeadlessConfig config;
  std::vector<pc::ScriptedKey> keys;
  struct Shot {
    std::int64_t atClocks;
    std::string path;
  };
  std::vector<Shot> shots;
  std::vector<std::string> endShots;
  struct Hold {
    std::int64_t atClocks, forClocks;
  };
  std::vector<Hold> holds;
  std::string directory;
  std::optional<pc::InputRecord> replay;
};

// The latest virtual time the runner accepts: far beyond any session, and
// far enough below the clock's range that nothing added to it overflows.
constexpr std::int64_t kMaxClocks = std::numeric_limits<std::int64_t>::max() / 4;

enum class TimeProblem { None, Malformed, TooLarge };

std::optional<std::int64_t> ParseTime(std::string_view text, TimeProblem& problem) {
  struct Unit {
    std::string_view suffix;
    std::int64_t clocksPer;  // per unit, divided by perDivisor
    std::int64_t perDivisor;
  };
  static constexpr Unit kUnits[] = {
      {"ms", pc::kPitInputHz, 1000},
      {"t", pc::kClocksPerFastTick, 1},
      {"s", pc::kPitInputHz, 1},
      {"", pc::kPitInputHz, 1000},
  };
  problem = TimeProblem::Malformed;
  for (const Unit& unit : kUnits) {
    if (!text.ends_with(unit.suffix)) continue;
    const std::string_view digits = text.substr(0, text.size() - unit.suffix.size());
    std::uint64_t n = 0;
    if (!pc::ParseWholeNumber(digits, n, static_cast<std::uint64_t>(kMaxClocks / unit.clocksPer))) {
      const bool allDigits =
          !digits.empty() && digits.find_first_not_of("0123456789") == std::string_view::npos;
      if (allDigits) problem = TimeProblem::TooLarge;
      return std::nullopt;
    }
    problem = TimeProblem::None;
    return static_cast<std::int64_t>(n) * unit.clocksPer / unit.perDivisor;
  }
  return std::nullopt;
}

// Reports a time that cannot be used; false when there was none.
bool BadTime(TimeProblem problem, std::string_view text) {
  if (problem == TimeProblem::TooLarge) {
    std::fprintf(stderr, "zirkovan-headless: time '%.*s' is too large (at most %llds)\n",
                 static_cast<int>(text.size()), text.data(),
                 static_cast<long long>(kMaxClocks / pc::kPitInputHz));
    return true;
  }
  return false;
}

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

std::optional<pc::Key> ParseKey(std::string_view name) {
  struct Named {
    std::string_view name;
    pc::Key (*make)();
  };
  static constexpr Named kNamed[] = {
      {"Enter", pc::KeyEnter},
      {"Esc", pc::KeyEsc},
      {"Up", pc::KeyUp},
      {"Down", pc::KeyDown},
      {"Left", pc::KeyLeft},
      {"Right", pc::KeyRight},
      {"Space", [] { return pc::KeyChar(' '); }},
      {"Tab", [] { return pc::KeyChar('\t'); }},
      {"Backspace", [] { return pc::KeyChar('\b'); }},
      {"Ctrl+C", pc::KeyCtrlC},
      {"Ctrl+Break", pc::KeyCtrlBreak},
  };
  for (const Named& key : kNamed) {
    if (SameName(name, key.name)) return key.make();
  }
  if (name.size() == 1 && name[0] > ' ' && name[0] < 127) return pc::KeyChar(name[0]);
  return std::nullopt;
}

// "TIME<sep>REST" split at the first separator.
bool SplitTimed(std::string_view text, char separator, std::int64_t& atClocks, std::string_view& rest,
                TimeProblem& problem) {
  problem = TimeProblem::Malformed;
  const std::size_t at = text.find(separator);
  if (at == std::string_view::npos) return false;
  auto time = ParseTime(text.substr(0, at), problem);
  if (!time) return false;
  atClocks = *time;
  rest = text.substr(at + 1);
  return !rest.empty();
}

bool AddKey(Options& options, std::string_view text, char separator, TimeProblem& problem) {
  std::int64_t at = 0;
  std::string_view name;
  if (!SplitTimed(text, separator, at, name, problem)) return false;
  auto key = ParseKey(name);
  if (!key) return false;
  options.keys.push_back({at, *key});
  return true;
}

bool ReadScript(Options& options, const std::string& path) {
  std::ifstream in(path);
  if (!in) {
    std::fprintf(stderr, "zirkovan-headless: cannot read %s\n", path.c_str());
    return false;
  }
  std::string line;
  if (std::getline(in, line) && pc::IsInputRecordHeader(line)) {
    in.seekg(0);
    pc::InputRecord record;
    std::string error;
    if (!pc::ParseInputRecord(in, record, error)) {
      std::fprintf(stderr, "zirkovan-headless: %s: %s\n", path.c_str(), error.c_str());
      return false;
    }
    options.config.startTime = record.start;
    options.replay = std::move(record);
    return true;
  }
  in.clear();
  in.seekg(0);
  for (int number = 1; std::getline(in, line); ++number) {
    const std::string_view text = pc::StripComment(line);
    if (text.empty()) continue;
    TimeProblem problem = TimeProblem::None;
    if (!AddKey(options, text, ' ', problem)) {
      if (BadTime(problem, text)) return false;
      std::fprintf(stderr, "zirkovan-headless: %s:%d: expected \"TIME KEY\"\n", path.c_str(), number);
      return false;
    }
  }
  return true;
}

// Returns the exit status to leave with when parsing ends the run early.
std::optional<int> ParseOptions(int argc, char** argv, Options& options) {
  auto bad = [](const char* what, const char* value) {
    std::fprintf(stderr, "zirkovan-headless: bad %s '%s' (see --help)\n", what, value);
    return std::optional(kUsageError);
  };
  for (int i = 1; i < argc; ++i) {
    const std::string_view option = argv[i];
    if (option == "--help" || option == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (option == "--version") {
      std::printf("zirkovan-headless %.*s\n", static_cast<int>(kZirkovanVersion.size()),
                  kZirkovanVersion.data());
      return 0;
    }
    if (option == "--input-ends") {
      options.config.inputEndsAfterScript = true;
      continue;
    }
    // Every option below that takes a value (the launcher's tests check this
    // list against the help text).
    static constexpr std::string_view kWithValue[] = {"--start", "--key", "--script", "--shot",
                                                      "--hold",  "--dir", "--limit",  "--display"};
    if (std::find(std::begin(kWithValue), std::end(kWithValue), option) == std::end(kWithValue)) {
      std::fprintf(stderr, "zirkovan-headless: unknown option '%s' (see --help)\n", argv[i]);
      return kUsageError;
    }
    if (i + 1 == argc) {
      std::fprintf(stderr, "zirkovan-headless: option '%s' needs a value (see --help)\n", argv[i]);
      return kUsageError;
    }
    const char* value = argv[++i];
    if (option == "--start") {
      auto time = pc::ParseTimeOfDay(value, 2);  // at least hours and minutes
      if (!time) return bad("time of day", value);
      options.config.startTime = *time;
    } else if (option == "--key") {
      TimeProblem problem = TimeProblem::None;
      if (!AddKey(options, value, ':', problem))
        return BadTime(problem, value) ? std::optional(kUsageError) : bad("key", value);
    } else if (option == "--script") {
      if (!ReadScript(options, value)) return kUsageError;
    } else if (option == "--shot") {
      std::int64_t at = 0;
      std::string_view path;
      if (std::string_view(value).starts_with("end:") && std::string_view(value).size() > 4) {
        options.endShots.emplace_back(value + 4);
        continue;
      }
      TimeProblem problem = TimeProblem::None;
      if (!SplitTimed(value, ':', at, path, problem))
        return BadTime(problem, value) ? std::optional(kUsageError) : bad("screenshot", value);
      options.shots.push_back({at, std::string(path)});
    } else if (option == "--hold") {
      std::int64_t at = 0;
      std::string_view duration;
      TimeProblem problem = TimeProblem::None;
      if (!SplitTimed(value, ':', at, duration, problem))
        return BadTime(problem, value) ? std::optional(kUsageError) : bad("hold", value);
      auto length = ParseTime(duration, problem);
      if (!length) return BadTime(problem, value) ? std::optional(kUsageError) : bad("hold", value);
      options.holds.push_back({at, *length});
    } else if (option == "--dir") {
      options.directory = value;
    } else if (option == "--limit") {
      TimeProblem problem = TimeProblem::None;
      auto limit = ParseTime(value, problem);
      if (!limit) return BadTime(problem, value) ? std::optional(kUsageError) : bad("time limit", value);
      options.config.limitClocks = *limit;
    } else if (option == "--display") {
      const std::string_view kind = value;
      if (kind == "vga") {
        options.config.display = pc::HeadlessDisplay::Vga;
      } else if (kind == "none") {
        options.config.display = pc::HeadlessDisplay::NoGraphics;
      } else if (kind == "novga") {
        options.config.display = pc::HeadlessDisplay::NoVgaMode;
      } else {
        return bad("display", value);
      }
    }
  }
  return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
  pc::host::OpenStandardDescriptors();
  pc::host::ProgramArguments arguments(argc, argv);
  Options options;
  if (auto status = ParseOptions(arguments.Count(), arguments.Values(), options)) return *status;
  if (!options.directory.empty() && chdir(options.directory.c_str()) != 0) {
    std::perror(("zirkovan-headless: " + options.directory).c_str());
    return kUsageError;
  }

  pc::HeadlessMachine machine(options.config);
  for (const pc::ScriptedKey& key : options.keys) machine.TypeKeyAt(key.atClocks, key.key);
  if (options.replay) {
    // The run starts from the record file it started from.
    if (!pc::host::RestoreFile(kRecordFileName, options.replay->recordFile)) {
      std::fprintf(stderr, "zirkovan-headless: cannot restore %s\n", kRecordFileName);
      return kUsageError;
    }
    for (const pc::TickKey& key : options.replay->keys) machine.TypeKeyAfterTick(key.afterTick, key.key);
    if (options.replay->closedAfterTick) machine.CloseAfterTick(*options.replay->closedAfterTick);
  }
  for (const Options::Shot& shot : options.shots) {
    machine.AtTime(shot.atClocks, [path = shot.path] {
      if (!pc::SaveScreenshot(path))
        std::fprintf(stderr, "zirkovan-headless: cannot write %s\n", path.c_str());
    });
  }

  for (const Options::Hold& hold : options.holds) machine.HoldAt(hold.atClocks, hold.forClocks);

  const pc::RunResult result = machine.Run(ZirkovanMain);
  for (const std::string& path : options.endShots) {
    if (!pc::SaveScreenshot(path)) std::fprintf(stderr, "zirkovan-headless: cannot write %s\n", path.c_str());
  }
  std::fwrite(result.standardOutput.data(), 1, result.standardOutput.size(), stdout);
  std::fflush(stdout);
  if (result.timedOut) {
    std::fprintf(stderr, "time limit reached at %lld ms\n",
                 static_cast<long long>(machine.Now() * 1000 / pc::kPitInputHz));
    return kTimedOutStatus;
  }
  std::fprintf(stderr, "exit code %d\n", result.exitCode);
  return result.exitCode;
}
