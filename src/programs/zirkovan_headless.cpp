// zirkovan-headless: runs the game on the headless machine, with a virtual
// clock, scripted keys and screenshots, for checks by hand and by scripts.
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "frontends/headless/halt_pictures.hpp"
#include "frontends/headless/headless.hpp"
#include "frontends/headless/run_script.hpp"
#include "host/bounded_file.hpp"
#include "host/folders.hpp"
#ifndef _WIN32
#include "host/posix/ending_signals.hpp"
#endif
#include "host/host_files.hpp"
#include "host/program_arguments.hpp"
#include "host/recording_file.hpp"
#include "host/standard_descriptors.hpp"
#include "host/utf8_paths.hpp"
#include "launcher/option_table.hpp"
#include "platform/input_record.hpp"
#include "platform/pc_scancodes.hpp"
#include "platform/run_input.hpp"
#include "platform/run_text.hpp"
#include "png/png_writer.hpp"
#include "program/game/program.hpp"
#include "program/game/record.hpp"
#include "zirkovan_version.hpp"

namespace {

// Ends the runner before the game starts, for a command line or file it cannot use. The game's own
// exit code may be the same number; only a run that came to its end also prints "exit code N".
constexpr int kUsageError = 2;
constexpr int kTimedOutStatus = 124;

constexpr std::string_view kUsageHead = R"(Usage: zirkovan-headless [options]

Runs the game on an emulated PC whose clock is virtual: time passes only
while the game waits, so a long session takes a moment.

Options:
)";
// Usage() looks up the mark {cursor keys} in this text and puts the names there, so the mark must
// stay here letter for letter.
constexpr std::string_view kUsageTail = R"(
TIME is a whole number with a unit: 1500ms (or plain 1500), 40t for fast
timer ticks of 3276 clocks (about 2.75 ms), or 3s. Times are those of the
world outside, which a hold does not stop: a key given for a time inside a
hold is typed at its end.
KEY is Enter, Esc, Space, Tab, Backspace, Ctrl+C, Ctrl+Break, a cursor key
({cursor keys}) alone or with Ctrl
(Ctrl+Up, ...), or one character (P, a, 7, ...).

The game's standard output is passed through. The exit code goes to
standard error as "exit code N", and is also this program's exit status;
a run cut off by the time limit reports "time limit reached" and exits 124.

Example: zirkovan-headless --key 9s:Enter --key 12s:Esc --shot 10s:game.png
)";

// Filled by the functions of kTable as the command line is read, and by ReadScript; main then
// hands it on. config goes to the machine when it is made, while keys, shots and holds are
// scheduled on it one by one afterwards.
struct Options {
  pc::HeadlessConfig config;
  std::vector<pc::ScriptedKey> keys;
  struct Shot {
    std::int64_t atClocks;
    std::string path;
  };
  std::vector<Shot> shots;
  // Kept apart from shots because they have no time: main saves them once the run is over.
  std::vector<std::string> endShots;
  struct Hold {
    std::int64_t atClocks, forClocks;
  };
  std::vector<Hold> holds;
  // The folder to run in; "" for none. main enters it only after all options are read, so a
  // script's path counts from the folder the runner was started in, but the paths of pictures
  // count from this one, wherever --dir stands on the command line.
  std::string directory;
  // Holds one record at most: a later recorded script takes the place of an earlier one, whereas
  // the keys of several scripts add up. main moves it out when the run is set up.
  std::optional<pc::InputRecord> replay;
  std::string recordInput;   // a file to record the run's input to, made absolute; "" for none
  std::string haltPictures;  // a file for the keys of the pictures shown at halts; "" for none
};

using pc::TimeProblem;

// Reports a time that cannot be used; false when there was none.
bool BadTime(TimeProblem problem, std::string_view text) {
  // False leaves the message to the caller, which then reports the value with Bad; true means that
  // it has been printed here. Either way one message comes out.
  if (problem != TimeProblem::TooLarge) return false;
  std::fprintf(stderr, "zirkovan-headless: %s\n", pc::TooLargeTimeMessage(launcher::ShownWord(text)).c_str());
  return true;
}

// Takes a time and a key name apart at the separator: "9s:Enter" with ':' gives the name "Enter"
// and the time in clocks. On false nothing was added, and problem lets the caller tell a time that
// is too large from other mistakes.
bool AddKey(Options& options, std::string_view text, char separator, TimeProblem& problem) {
  std::int64_t at = 0;
  std::string_view name;
  if (!pc::SplitTimed(text, separator, at, name, problem)) return false;
  auto key = pc::ParseKeyName(name);
  if (!key) return false;
  options.keys.push_back({at, *key});
  return true;
}

// Reads the file whole, within the size limit, and parses it into a script of its own, so options
// change only when all of it was good. Each failure prints its own message; the caller has just
// the status to return.
bool ReadScript(Options& options, const std::string& path) {
  std::string text;
  const pc::host::FileRead read =
      pc::host::ReadRegularFile(pc::host::PathOf(path), pc::kMaxRunFileBytes, text);
  if (read == pc::host::FileRead::TooLarge) {
    const auto line = std::count(text.begin(), text.end(), '\n') + 1;
    std::fprintf(stderr, "zirkovan-headless: %s:%lld: the file goes on beyond %zu MB\n", path.c_str(),
                 static_cast<long long>(line), pc::kMaxRunFileBytes >> 20);
    return false;
  }
  if (read != pc::host::FileRead::Read) {
    std::fprintf(stderr, "zirkovan-headless: cannot read %s: %s\n", path.c_str(),
                 pc::host::FileReadProblem(read, pc::kMaxRunFileBytes).c_str());
    return false;
  }
  pc::RunScript script;
  std::string error;
  if (!pc::ParseRunScript(path, std::move(text), script, error)) {
    std::fprintf(stderr, "zirkovan-headless: %s\n", error.c_str());
    return false;
  }
  options.keys.insert(options.keys.end(), script.keys.begin(), script.keys.end());
  // Only when there is one: a plain list of keys given after a recorded script must not clear the
  // replay.
  if (script.replay) options.replay = std::move(script.replay);
  return true;
}

// Declared ahead because the table's help row calls it, while its body needs kNames, which is made
// from that same table.
std::string Usage();

// Reports a value that cannot be used; the exit status to leave with.
std::optional<int> Bad(const char* what, const char* value) {
  // The status is the same for every bad value; it comes back as an optional so that a row's
  // function can return this call directly.
  std::fprintf(stderr, "zirkovan-headless: bad %s '%s' (see --help)\n", what,
               launcher::ShownWord(value).c_str());
  return kUsageError;
}

// Applies one option; returns the exit status to leave with when the run
// ends here.
using Apply = std::optional<int> (*)(Options&, const char* value);

// Ties an option's name and help to what it does. The reader knows the names only and answers with
// a row number, which ParseOptions uses to find apply.
struct OptionRow {
  launcher::OptionName option;
  Apply apply;
};

// Every option of the runner, in the order of the help text. A new option
// is one row here.
constexpr std::array kTable = {
    OptionRow{{"start", 0, "H:MM[:SS[.hh]]", "time of day the machine starts at (default\n12:00:00)"},
              [](Options& o, const char* value) -> std::optional<int> {
                auto time = pc::ParseTimeOfDay(value, 2);  // at least hours and minutes
                if (!time) return Bad("time of day", value);
                o.config.startTime = *time;
                return std::nullopt;
              }},
    OptionRow{{"key", 0, "TIME:KEY", "type KEY at virtual time TIME (repeatable)"},
              [](Options& o, const char* value) -> std::optional<int> {
                TimeProblem problem = TimeProblem::None;
                // A time that is too large has had its message from BadTime, so only the status is
                // left to return; anything else wrong with the value is told by Bad.
                if (!AddKey(o, value, ':', problem))
                  return BadTime(problem, value) ? std::optional(kUsageError) : Bad("key", value);
                return std::nullopt;
              }},
    OptionRow{{"script", 0, "FILE",
               "keys from FILE, one \"TIME KEY\" a line, '#'\ncomments; or an input record of zirkovan\n"
               "--record-input, replayed tick for tick from its\nstart time and record file (its own: the "
               "folder's\nis left alone)"},
              [](Options& o, const char* value) -> std::optional<int> {
                if (!ReadScript(o, value)) return kUsageError;
                return std::nullopt;
              }},
    OptionRow{{"record-input", 0, "FILE",
               "write the run's keys to FILE as zirkovan\n--record-input does, each with the tick it came\n"
               "after, to replay it"},
              [](Options& o, const char* value) -> std::optional<int> {
                std::error_code error;
                // Made absolute while the runner is still in the folder it was started in. --dir
                // changes the folder later, and a relative name would then point elsewhere.
                o.recordInput = pc::host::Utf8Of(std::filesystem::absolute(pc::host::PathOf(value), error));
                if (error || o.recordInput.empty()) return Bad("file", value);
                return std::nullopt;
              }},
    OptionRow{{"shot", 0, "TIME:FILE",
               "save the screen as a PNG at TIME, or at the\nrun's end when TIME is \"end\" (repeatable)"},
              [](Options& o, const char* value) -> std::optional<int> {
                const std::string_view text = value;
                // "end:game.png" gives the path "game.png". A bare "end:" has no path, so it is
                // not taken here and goes on to be read as a time.
                if (text.starts_with("end:") && text.size() > 4) {
                  o.endShots.emplace_back(text.substr(4));
                  return std::nullopt;
                }
                std::int64_t at = 0;
                std::string_view path;
                TimeProblem problem = TimeProblem::None;
                if (!pc::SplitTimed(text, ':', at, path, problem))
                  return BadTime(problem, value) ? std::optional(kUsageError) : Bad("screenshot", value);
                o.shots.push_back({at, std::string(path)});
                return std::nullopt;
              }},
    OptionRow{{"halt-pictures", 0, "FILE",
               "write the key of every picture the screen\nshows while the game waits, and at its end,\n"
               "to FILE (a new file), one a line: the CRC-32\nof its pixels' RGB bytes, row by row, in hex"},
              [](Options& o, const char* value) -> std::optional<int> {
                o.haltPictures = value;
                return std::nullopt;
              }},
    OptionRow{{"hold", 0, "TIME:DURATION",
               "hold the PC still from TIME for DURATION, as\nthe window does while minimised (repeatable)"},
              [](Options& o, const char* value) -> std::optional<int> {
                std::int64_t at = 0;
                std::string_view duration;
                TimeProblem problem = TimeProblem::None;
                if (!pc::SplitTimed(value, ':', at, duration, problem))
                  return BadTime(problem, value) ? std::optional(kUsageError) : Bad("hold", value);
                // The part after the colon is a time as well, with the same units: "5s:2s" starts
                // at 5 s and lasts 2 s. Both parts share one problem, and a message shows the
                // whole value.
                auto length = pc::ParseRunTime(duration, problem);
                if (!length) return BadTime(problem, value) ? std::optional(kUsageError) : Bad("hold", value);
                o.holds.push_back({at, *length});
                return std::nullopt;
              }},
    OptionRow{{"dir", 0, "DIR", "run in DIR, where the record file ZIRKOVAN.REK\nlives"},
              [](Options& o, const char* value) -> std::optional<int> {
                o.directory = value;
                return std::nullopt;
              }},
    OptionRow{{"limit", 0, "TIME", "cut the run off at TIME (default 3600s)"},
              [](Options& o, const char* value) -> std::optional<int> {
                TimeProblem problem = TimeProblem::None;
                auto limit = pc::ParseRunTime(value, problem);
                if (!limit)
                  return BadTime(problem, value) ? std::optional(kUsageError) : Bad("time limit", value);
                o.config.limitClocks = *limit;
                return std::nullopt;
              }},
    OptionRow{
        {"display", 0, "KIND",
         "vga (default), none (a terminal without\ngraphics) or novga (graphics, but no\n640 x 480 x 16 "
         "mode)"},
        [](Options& o, const char* value) -> std::optional<int> {
          static constexpr std::pair<std::string_view, pc::HeadlessDisplay> kKinds[] = {
              {"vga", pc::HeadlessDisplay::Vga},
              {"none", pc::HeadlessDisplay::NoGraphics},
              {"novga", pc::HeadlessDisplay::NoVgaMode},
          };
          for (const auto& [name, kind] : kKinds) {
            // The whole word must match, in lower case as written in the list.
            if (name == value) {
              o.config.display = kind;
              return std::nullopt;
            }
          }
          return Bad("display", value);
        }},
    OptionRow{{"language", 0, "LANG", "the game's language: cs (Czech; the default)\nor en (English)"},
              [](Options&, const char* value) -> std::optional<int> {
                const auto language = pc::ParseLanguage(value);
                if (!language) return Bad("language", value);
                // Takes effect at once instead of being kept in Options, so main has nothing more
                // to do for it.
                pc::SetLanguage(*language);
                return std::nullopt;
              }},
    OptionRow{{"input-ends", 0, "", "standard input ends once the last key is typed"},
              [](Options& o, const char*) -> std::optional<int> {
                o.config.inputEndsAfterScript = true;
                return std::nullopt;
              }},
    OptionRow{{"help", 'h', "", "this text"},
              [](Options&, const char*) -> std::
                                            optional<int> {
                                              // Status 0 still ends the run: options before this
                                              // one have been applied, those after it are not
                                              // looked at, and no machine is made.
                                              std::fputs(Usage().c_str(), stdout);
                                              return 0;
                                            }},
    OptionRow{{"version", 0, "", "the version"},
              [](Options&, const char*) -> std::
                                            optional<int> {
                                              // Printed by its length, since a string_view need
                                              // not end in a zero byte.
                                              std::printf("zirkovan-headless %.*s\n",
                                                          static_cast<int>(kZirkovanVersion.size()),
                                                          kZirkovanVersion.data());
                                              return 0;
                                            }},
};

// The names alone, for the reader and the help.
constexpr auto kNames = [] {
  // The names keep the order of kTable, so a row number found among them is good for the table
  // too. Both grow together when a row is added.
  std::array<launcher::OptionName, kTable.size()> names{};
  for (std::size_t i = 0; i < kTable.size(); ++i) names[i] = kTable[i].option;
  return names;
}();

std::string Usage() {
  constexpr std::size_t kHelpColumn = 30;
  std::string text(kUsageHead);
  text += launcher::OptionHelp(kNames, kHelpColumn);
  // The cursor keys' names from the table the runner reads them by.
  std::string cursorKeys;
  for (const pc::scan::CursorKeyCodes& key : pc::scan::kCursorKeys) {
    if (!cursorKeys.empty()) cursorKeys += ", ";
    cursorKeys += key.name;
  }
  constexpr std::string_view kPlace = "{cursor keys}";
  // The mark is cut out and the names go in its place: the text before it, the names, then the
  // text from just behind it.
  const std::size_t at = kUsageTail.find(kPlace);
  text += kUsageTail.substr(0, at);
  text += cursorKeys;
  text += kUsageTail.substr(at + kPlace.size());
  return text;
}

// Returns the exit status to leave with when parsing ends the run early.
std::optional<int> ParseOptions(int argc, char** argv, Options& options) {
  launcher::OptionReader reader(argc, argv, kNames);
  while (reader.Next()) {
    // Options work in the order given, and the first one to return a status stops the reading.
    // What counts is that a status is there, not its value: --help returns 0 and ends the run as
    // well.
    if (auto status = kTable[reader.Row()].apply(options, reader.Value())) return status;
  }
  // Next() ending the loop does not tell whether the words ran out or one could not be read; the
  // reader's problem text does.
  if (!reader.Problem().empty()) {
    std::fprintf(stderr, "zirkovan-headless: %s (see --help)\n", reader.Problem().c_str());
    return kUsageError;
  }
  return std::nullopt;
}

// A picture goes where nothing is, or over a regular file of the player's,
// through a temporary file beside it, as a recording does: never through a
// link, never into a FIFO or device, and a failed write leaves the old one.
bool SaveShot(const std::string& path) {
  pc::host::RecordingFile file(pc::host::RecordingFile::Over::OwnFile);
  std::string error;
  if (file.Open(pc::host::PathOf(path), error)) {
    const int fd = file.Descriptor();
    // The writer gets a duplicate, so the file keeps a descriptor of its own for Finish whatever
    // becomes of the copy. A failed write must be marked with Abandon before Finish, or a broken
    // picture would be put in place.
    if (!pc::SavePng(::dup(fd), pc::ScreenshotPicture())) file.Abandon(EIO);
    if (const auto problem = file.Finish()) error = *problem;
  }
  // One message for a file that could not be opened and for one that could not be finished. main
  // does not use the result: a lost picture is told here and leaves the exit status as it is.
  if (!error.empty()) std::fprintf(stderr, "zirkovan-headless: cannot write %s\n", error.c_str());
  return error.empty();
}

#ifndef _WIN32
// A signal whose default would end the runner ends the run as a closed
// window does, so a recording is put in place; a second one does not wait.
volatile std::sig_atomic_t gStopSignals = 0;

void OnStopSignal(int signal) {
  // The flag is shared by all the signals handled here, so a second one of another kind does not
  // wait either. A handler may do very little: setting a sig_atomic_t, signal and raise are within
  // what is allowed.
  const bool first = gStopSignals == 0;
  gStopSignals = 1;
  if (first) return;
  // With the default action back, the raised signal ends the process itself, and whoever started
  // it sees a death by that signal and not an ordinary exit.
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}
#endif

}  // namespace

// Works in a fixed order: read the options, ask whether the recording and the pictures can go
// where they should, enter the folder, make the machine, schedule everything on it, run the game,
// then write what is left. Nothing can be scheduled once Run has been called, because it returns
// only when the run is over.
int main(int argc, char** argv) {
  // Comes first, since a file opened while 0, 1 or 2 is closed would get that number, and messages
  // would be written into it.
  pc::host::OpenStandardDescriptors();
#ifdef SIGXFSZ
  // A file size limit makes a write fail (and be told), not end the run.
  std::signal(SIGXFSZ, SIG_IGN);
#endif
  pc::host::ProgramArguments arguments(argc, argv);
  pc::UseFileStore(&pc::host::ProgramFiles());
  Options options;
  if (auto status = ParseOptions(arguments.Count(), arguments.Values(), options)) return *status;
  if (!options.recordInput.empty()) {
    // Each of the two supplies the run's input, and Run takes only one. Refusing the pair here
    // also means that the recording set up further down never replaces a replay.
    if (options.replay) {
      std::fputs("zirkovan-headless: '--record-input' and a recorded '--script' do not go together\n",
                 stderr);
      return kUsageError;
    }
    if (auto refusal = pc::host::RecordingFile::Refusal(pc::host::PathOf(options.recordInput))) {
      std::fprintf(stderr, "zirkovan-headless: cannot record: %s\n", refusal->c_str());
      return kUsageError;
    }
  }
  if (!options.directory.empty()) {
    if (auto error = pc::host::EnterFolder(options.directory)) {
      // Drops the message's first word, up to the first space, as the runner puts its own name
      // there. Without a space find gives npos, npos + 1 wraps to 0, and the message is kept
      // whole.
      std::fprintf(stderr, "zirkovan-headless: %s\n", error->substr(error->find(' ') + 1).c_str());
      return kUsageError;
    }
  }
  // Every picture's place is asked before the run (a FIFO would otherwise
  // be found only when the picture is due).
  std::vector<std::string> shotPaths = options.endShots;
  for (const Options::Shot& shot : options.shots) shotPaths.push_back(shot.path);
  for (const std::string& path : shotPaths) {
    // Asked after the folder is entered, because relative paths count from it, and with the same
    // OwnFile rule SaveShot opens with, so the two judge a path alike.
    if (auto refusal = pc::host::RecordingFile::Refusal(pc::host::PathOf(path),
                                                        pc::host::RecordingFile::Over::OwnFile)) {
      std::fprintf(stderr, "zirkovan-headless: cannot write %s\n", refusal->c_str());
      return kUsageError;
    }
  }

  pc::HeadlessMachine machine(options.config);
#ifndef _WIN32
  for (const int signal : pc::host::EndingSignals()) std::signal(signal, OnStopSignal);
  // The machine gets the flag's address, not its value, and so sees a signal that comes during the
  // run. The flag is static and outlives the machine.
  machine.CloseWhen(&gStopSignals);
#endif
  for (const pc::ScriptedKey& key : options.keys) machine.TypeKeyAt(key.atClocks, key.key);
  for (const Options::Shot& shot : options.shots) {
    // The callback keeps its own copy of the path, as it is called later, when the run reaches
    // that time.
    machine.AtTime(shot.atClocks, [path = shot.path] { SaveShot(path); });
  }

  for (const Options::Hold& hold : options.holds) machine.HoldAt(hold.atClocks, hold.forClocks);
  std::optional<pc::HaltPictures> haltPictures;
  // Made before the run, so that it is there for the pictures of every halt, and only when asked
  // for.
  if (!options.haltPictures.empty()) haltPictures.emplace(machine);

  // A replay plays against a record file of its own and leaves the folder's alone.
  pc::RunInput input;
  if (options.replay) input = pc::ReplayOf(std::move(*options.replay), kRecordFileName);
  pc::host::RecordingFile recording;
  if (!options.recordInput.empty()) {
    std::string error;
    if (!recording.Open(pc::host::PathOf(options.recordInput), error)) {
      std::fprintf(stderr, "zirkovan-headless: cannot record: %s\n", error.c_str());
      return kUsageError;
    }
    // The input writes into recording while the game runs, so recording is a variable of main that
    // lasts beyond Run and is finished only after it.
    input = pc::RecordingTo(recording, kRecordFileName);
  }
  const pc::RunResult result = machine.Run(ZirkovanMain, std::move(input));
  // A recording that could not be put in place is told, but the exit status stays that of the run.
  if (const auto problem = recording.Finish())
    std::fprintf(stderr, "zirkovan-headless: the recording was not put in place, what was there stays: %s\n",
                 problem->c_str());
  for (const std::string& path : options.endShots) {
    SaveShot(path);
  }
  if (haltPictures) {
    haltPictures->Look();  // the picture the run leaves
    std::string keys;
    for (const std::uint32_t key : haltPictures->Keys()) {
      // Needs ten bytes: eight hex digits, the line end and the closing zero. Leading zeros are
      // kept, so 0x1a2b becomes "00001a2b".
      char line[16];
      std::snprintf(line, sizeof line, "%08x\n", key);
      keys += line;
    }
    // A new file only ("x"): nothing that is there, a link least of all, is written through.
    std::FILE* file = std::fopen(options.haltPictures.c_str(), "wx");
    // With no keys at all, 0 bytes written equals the size 0, and the empty file counts as
    // written.
    const bool written = file != nullptr && std::fwrite(keys.data(), 1, keys.size(), file) == keys.size();
    // The order matters: fclose must not be given a null file, and it has to run even after a
    // short write. Its result counts too, since buffered bytes may fail only when they are flushed
    // at closing.
    if (file == nullptr || std::fclose(file) != 0 || !written)
      std::fprintf(stderr, "zirkovan-headless: cannot write %s\n", options.haltPictures.c_str());
  }
  // Written by length, so zero bytes in the game's output go through as well.
  std::fwrite(result.standardOutput.data(), 1, result.standardOutput.size(), stdout);
  // Flushed before the closing line goes to standard error, so that the game's output comes first
  // when both streams end in the same place.
  std::fflush(stdout);
  if (result.timedOut) {
    // Whole seconds first: the clock times a thousand could overflow.
    const std::int64_t now = machine.Now();
    // Seconds and the rest are converted apart, and the rest is below kPitInputHz, so its product
    // stays small. For two and a half times kPitInputHz that is 2 * 1000 + 500 = 2500 ms; a part
    // of a millisecond is dropped.
    const std::int64_t ms = now / pc::kPitInputHz * 1000 + now % pc::kPitInputHz * 1000 / pc::kPitInputHz;
    std::fprintf(stderr, "time limit reached at %lld ms\n", static_cast<long long>(ms));
    return kTimedOutStatus;
  }
  std::fprintf(stderr, "exit code %d\n", result.exitCode);
  return result.exitCode;
}
