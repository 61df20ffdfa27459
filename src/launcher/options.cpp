/*
 * Turns the command line into an Options record and supplies the texts printed about it. Each
 * kTable row ties an option's names and help to the function that stores its value, so
 * ParseOptions only steps the reader, makes path values absolute and calls the row's function. Any
 * failure replaces the whole record by one that holds just the misuse. EnterFolder acts on the
 * folder choice and belongs after parsing, because relative names are resolved against the
 * starting folder.
 */
#include "launcher/options.hpp"

#include <array>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <string_view>
#include <system_error>

#include "host/folders.hpp"
#include "launcher/option_table.hpp"
#include "zirkovan_version.hpp"

namespace launcher {
namespace {

// Applies one option to the record; returns what was wrong with its value,
// or an empty text.
using Apply = std::string (*)(Options&, std::string_view value);

// The option part goes to the reader and the help; path and apply are used by ParseOptions alone.
struct OptionRow {
  OptionName option;
  bool path;  // a file or folder, made absolute before --dir changes the folder
  Apply apply;
};

// The range check, its message and the help text all take the bound from here.
constexpr int kMaxScale = 8;

// Joins texts by appending: g++ 12 warns falsely (-Wrestrict) about
// "literal" + std::string once inlined.
std::string Join(std::initializer_list<std::string_view> parts) {
  std::string text;
  for (std::string_view part : parts) text.append(part);
  return text;
}

// The returned text completes "bad value '9' for '--scale': ", so it names what is accepted rather
// than what went wrong.
std::string ApplyScale(Options& o, std::string_view value) {
  int n = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), n);
  // from_chars stops at the first character that is not a digit: "3x" gives 3 with end at the x,
  // which the second test refuses. A number too large for int comes back as an error, and 0 and 9
  // fail the range.
  if (error != std::errc{} || end != value.data() + value.size() || n < 1 || n > kMaxScale) {
    return Join({"a whole number from 1 to ", std::to_string(kMaxScale)});
  }
  o.scale = n;
  return {};
}

// Choosing a mode also chooses the terminal, so --terminal need not be given beside it. A refused
// word leaves both fields as they were.
std::string ApplyTerminalGraphics(Options& o, std::string_view value) {
  if (auto mode = pc::term::ParseGraphicsMode(value)) {
    o.terminalGraphics = *mode;
    o.terminal = true;
    return {};
  }
  // "auto, kitty, ... or none"
  std::string names;
  for (const auto& [name, mode] : pc::term::kGraphicsModeNames) {
    // The separator goes before each name but the first, and is " or " just before the last one in
    // the table.
    if (!names.empty()) names += name == pc::term::kGraphicsModeNames.back().name ? " or " : ", ";
    names += name;
  }
  return names;
}

// One of a fixed set of words.
template <typename Value, std::size_t N>
std::string ApplyWord(const std::array<std::pair<std::string_view, Value>, N>& words, Value& field,
                      std::string_view value, std::string_view choices) {
  // The comparison is exact, so "Sharp" does not match "sharp"; the field changes only on a match.
  for (const auto& [name, word] : words) {
    if (name == value) {
      field = word;
      return {};
    }
  }
  // The choices must not be empty, because an empty text means the value was accepted.
  return std::string(choices);
}

std::string ApplyKeyRepeat(Options& o, std::string_view value) {
  static constexpr std::array<std::pair<std::string_view, KeyRepeat>, 3> kWords = {{
      {"off", KeyRepeat::Off},
      {"pc", KeyRepeat::Pc},
      {"host", KeyRepeat::Host},
  }};
  // The choices are written out by hand here and must be kept in step with kWords.
  return ApplyWord(kWords, o.keyRepeat, value, "off, pc or host");
}

std::string ApplyScaling(Options& o, std::string_view value) {
  static constexpr std::array<std::pair<std::string_view, Scaling>, 3> kWords = {{
      {"sharp", Scaling::Sharp},
      {"integer", Scaling::Integer},
      {"smooth", Scaling::Smooth},
  }};
  return ApplyWord(kWords, o.scaling, value, "sharp, integer or smooth");
}

// Every option of the game, in the order of the help text. A new option is
// one row here and a field in Options.
constexpr std::array kTable = {
    OptionRow{{"help", 'h', "", "show this text and exit"},
              false,
              [](Options& o, std::string_view) {
                // Reading goes on after this, so a misuse later on the line still wins over the
                // help, and of --help and --version the last one given counts.
                o.action = Action::ShowHelp;
                return std::string();
              }},
    OptionRow{{"version", 0, "", "show the version and exit"},
              false,
              [](Options& o, std::string_view) {
                o.action = Action::ShowVersion;
                return std::string();
              }},
    OptionRow{{"fullscreen", 'f', "", "start full screen"},
              false,
              [](Options& o, std::string_view) {
                // This and --window set the same field, so the later of the two holds.
                o.windowMode = WindowMode::Fullscreen;
                return std::string();
              }},
    OptionRow{{"window", 'w', "", "start in a window (the default)"},
              false,
              [](Options& o, std::string_view) {
                o.windowMode = WindowMode::Window;
                return std::string();
              }},
    OptionRow{{"scale", 0, "N",
               "make the window N times 640 x 480 (1 to {max-scale}; the default\nis the largest that fits "
               "the screen)"},
              false,
              ApplyScale},
    OptionRow{
        {"scaling", 0, "HOW",
         "enlarge the picture HOW: sharp (blend only the\nedges of pixels, filling the screen at 4:3; the\n"
         "default), integer (the largest whole multiple,\non black) or smooth (blend throughout)"},
        false,
        ApplyScaling},
    OptionRow{
        {"key-repeat", 0, "WHO",
         "what repeats a held key: off (nothing: one key\nper press; the default), pc (the PC's keyboard,\n"
         "500 ms, then 10.9 a second) or host (the\nsystem's own repeat)"},
        false,
        ApplyKeyRepeat},
    OptionRow{{"terminal", 0, "", "play in the terminal even where a display exists"},
              false,
              [](Options& o, std::string_view) {
                o.terminal = true;
                return std::string();
              }},
    OptionRow{{"terminal-graphics", 0, "MODE",
               "play in the terminal, drawn as MODE:\nauto (ask the terminal; the default), kitty,\n"
               "sixel, blocks (colour half blocks) or none"},
              false,
              ApplyTerminalGraphics},
    OptionRow{{"dir", 0, "DIR", "run in DIR, where the record file is kept\n(default: the current folder)"},
              true,
              [](Options& o, std::string_view value) {
                // With both --dir and --user-dir the later one decides; directory may then stay
                // filled, but EnterFolder reads it only for Folder::Given.
                o.folder = Folder::Given;
                o.directory = value;
                return std::string();
              }},
    OptionRow{{"user-dir", 0, "",
               "run in the per-user folder " ZK_USER_FOLDER_NAME "\n(" ZK_USER_FOLDER_USUALLY
               "), created when missing"},
              false,
              [](Options& o, std::string_view) {
                o.folder = Folder::User;
                return std::string();
              }},
    OptionRow{{"no-pause-when-inactive", 0, "",
               "go on while the window has lost the\nfocus (it always holds still while minimised)"},
              false,
              [](Options& o, std::string_view) {
                o.pauseWhenInactive = false;
                return std::string();
              }},
    OptionRow{{"record-input", 0, "FILE",
               "write the run's keys to FILE, each\nwith the tick it came after, to replay it"},
              true,
              [](Options& o, std::string_view value) {
                // Whether --replay was given too is checked after the whole line is read, so their
                // order makes no difference.
                o.recordInput = value;
                return std::string();
              }},
    OptionRow{{"replay", 0, "FILE",
               "play a run recorded with --record-input again; the\nkeyboard then only ends it (Ctrl+C)"},
              true,
              [](Options& o, std::string_view value) {
                o.replay = value;
                return std::string();
              }},
    OptionRow{{"config", 0, "FILE", "read the settings from FILE instead of\n" ZK_SETTINGS_FILE_NAME},
              true,
              [](Options& o, std::string_view value) {
                // --config and --no-config each undo the other, so the last one given holds and a
                // file name is never left set together with noConfig.
                o.config = value;
                o.noConfig = false;
                return std::string();
              }},
    OptionRow{{"no-config", 0, "", "read no settings file"},
              false,
              [](Options& o, std::string_view) {
                o.noConfig = true;
                o.config.clear();
                return std::string();
              }},
};

// The names alone, for the reader and the help.
constexpr auto kNames = [] {
  // The order of kTable must be kept, since ParseOptions uses the reader's row number as an index
  // into kTable.
  std::array<OptionName, kTable.size()> names{};
  for (std::size_t i = 0; i < kTable.size(); ++i) names[i] = kTable[i].option;
  return names;
}();

// Starts from a fresh record, so nothing set by earlier options on the line survives a misuse.
Options Misused(std::string problem) {
  Options o;
  o.action = Action::Misuse;
  o.problem = std::move(problem);
  return o;
}

}  // namespace

// Options are applied in the order the reader delivers them, so a repeated one overwrites its
// earlier value. The first problem ends the reading; rules between options are checked once the
// whole line is known.
Options ParseOptions(int argc, char* const* argv) {
  Options options;
  OptionReader reader(argc, argv, kNames);
  while (reader.Next()) {
    const OptionRow& row = kTable[reader.Row()];
    std::string value = reader.Value();
    if (row.path) {
      // Relative to the folder the program was started in, which may have
      // been deleted since.
      std::error_code error;
      // Started in /home/u, "a/../run.txt" becomes /home/u/run.txt. The ".." is removed in the
      // text alone, without looking at the disk, so a link named a is not followed.
      const std::filesystem::path absolute = std::filesystem::absolute(value, error);
      if (error) {
        return Misused(Join({"cannot use '", value, "' for ", Quoted(row.option),
                             ": the current folder is gone (", error.message(), ")"}));
      }
      value = absolute.lexically_normal().string();
    }
    if (std::string problem = row.apply(options, value); !problem.empty()) {
      // Quotes reader.Value(), the word as it was typed, and not the local copy, which may have
      // been made absolute.
      return Misused(Join({"bad value '", reader.Value(), "' for ", Quoted(row.option), ": ", problem}));
    }
  }
  // Next returns false both at the end and at a misuse; only the problem text tells them apart.
  if (!reader.Problem().empty()) return Misused(reader.Problem());
  if (!options.recordInput.empty() && !options.replay.empty()) {
    return Misused("'--record-input' and '--replay' do not go together");
  }
#ifdef _WIN32
  // The terminal front end speaks to a Unix terminal; Windows' console is
  // not one, and the window runs everywhere there.
  if (options.terminal) {
    // One test covers both options, because ApplyTerminalGraphics sets terminal as well, even for
    // the mode none.
    return Misused(
        "'--terminal' and '--terminal-graphics' need a Unix terminal; on Windows the game plays in its "
        "window");
  }
#endif
  return options;
}

std::string HelpText() {
  std::string text =
      "Usage: zirkovan [OPTION]...\n"
      "A caterpillar arcade game: steer a hungry caterpillar through a fenced garden,\n"
      "eat the leaves, take a healing herb before a pile of poison, and keep off the\n"
      "fence and your own body. The game speaks Czech.\n"
      "\n"
      "Options:\n";
  // The scale's bound is written once, here in the code.
  const std::string options = OptionHelp(kNames, 24);
  // The --scale row must keep this placeholder, spelled the same and not broken across lines,
  // because the text is split around the place where find meets it. Only the first one is
  // replaced.
  constexpr std::string_view kMaxScalePlace = "{max-scale}";
  const std::size_t at = options.find(kMaxScalePlace);
  text += Join({std::string_view(options).substr(0, at), std::to_string(kMaxScale),
                std::string_view(options).substr(at + kMaxScalePlace.size())});
  // The ZK_ names have to be string literals: they are joined to their neighbours at compile time,
  // here as in kTable.
  text +=
      "\n"
      "Keys:\n"
      "  Up, Down, Enter       choose in the menu\n"
      "  arrow keys            steer the caterpillar\n"
      "  P                     pause the game; the next key goes on\n"
      "  Esc                   end the game\n"
      "  any key               leave the record and story screens, hurry the title\n"
      "  A, N                  yes, no (when a text-mode message asks)\n"
      "  F11, Alt+Enter        full screen on and off (in the window)\n"
      "  F12, PrintScreen      save a screenshot in the pictures folder (in the window)\n"
      "  Ctrl+Break            end the program at once (Ctrl+C too, except in the menu)\n"
      "\n"
      "The best score is kept in the file ZIRKOVAN.REK in the current folder: the\n"
      "one zirkovan was started in, the one --dir names, or with --user-dir\n" ZK_USER_FOLDER_NAME
      ".\n"
      "\n"
      "Settings are read first from " ZK_SETTINGS_FILE_NAME
      "\n"
      "(" ZK_SETTINGS_FILE_USUALLY
      "), one 'name = value' a line with the long\n"
      "option names ('fullscreen = yes', 'scaling = integer', 'key-repeat = pc');\n"
      "'#' starts a comment, and the command line wins over the file.\n"
      "\n"
      "Exit status:\n"
      "  0    the game ended (\"konec\" in the menu, or after a message)\n"
      "  2    an option or the settings file was misused, or the folder cannot be used\n"
      "  255  Ctrl+Break or Ctrl+C ended the program\n";
  return text;
}

std::string VersionText() {
  return Join({"zirkovan ", kZirkovanVersion, "\n"});
}

// Adds the program's name and the final line break itself, so a problem text carries neither.
std::string MisuseText(const Options& options) {
  return Join({"zirkovan: ", options.problem, "\nTry 'zirkovan --help'.\n"});
}

// Returns nothing on success and otherwise the message to show. Path options keep their meaning
// across the change of folder: with "--dir saves --replay run.txt", run.txt is still the one in
// the starting folder.
std::optional<std::string> EnterFolder(const Options& options) {
  std::string folder;
  switch (options.folder) {
    case Folder::Current:
      return std::nullopt;
    case Folder::Given:
      folder = options.directory;
      break;
    case Folder::User: {
      std::string whyNot;
      auto user = pc::host::UserDataFolder(&whyNot);
      if (!user) return Join({"zirkovan: no per-user folder for --user-dir: ", whyNot});
      folder = *user;
      // Only the per-user folder passes through here; one named with --dir goes to the host's
      // EnterFolder as it stands.
      if (auto error = pc::host::MakeWritableFolder(folder)) return error;
      break;
    }
  }
  return pc::host::EnterFolder(folder);
}

}  // namespace launcher
