#include "launcher/options.hpp"

#include <getopt.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "host/folders.hpp"
#include "zirkovan_version.hpp"

namespace launcher {
namespace {

enum class Takes {
  Nothing,
  Value,
  Path,  // a file or folder, made absolute before --dir changes the folder
};

// Applies one option to the record; returns what was wrong with its value,
// or an empty text.
using Apply = std::string (*)(Options&, std::string_view value);

struct OptionRow {
  std::string_view name;  // the long name, without the dashes
  char shortName;         // 0 when there is none
  Takes takes;
  std::string_view valueName;  // for the help text
  std::string_view help;       // lines after the first start with '\n'
  Apply apply;
};

constexpr int kMaxScale = 8;

// Joins texts by appending: g++ 12 warns falsely (-Wrestrict) about
// "literal" + std::string once inlined.
std::string Join(std::initializer_list<std::string_view> parts) {
  std::string text;
  for (std::string_view part : parts) text.append(part);
  return text;
}

std::string ApplyScale(Options& o, std::string_view value) {
  int n = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), n);
  if (error != std::errc{} || end != value.data() + value.size() || n < 1 || n > kMaxScale) {
    return Join({"a whole number from 1 to ", std::to_string(kMaxScale)});
  }
  o.scale = n;
  return {};
}

std::string ApplyTerminalGraphics(Options& o, std::string_view value) {
  static constexpr std::array<std::pair<std::string_view, TerminalGraphics>, 5> kModes = {{
      {"auto", TerminalGraphics::Auto},
      {"kitty", TerminalGraphics::Kitty},
      {"sixel", TerminalGraphics::Sixel},
      {"blocks", TerminalGraphics::Blocks},
      {"none", TerminalGraphics::None},
  }};
  for (const auto& [name, mode] : kModes) {
    if (name == value) {
      o.terminalGraphics = mode;
      o.terminal = true;
      return {};
    }
  }
  return "auto, kitty, sixel, blocks or none";
}

// Every option of the game, in the order of the help text. A new option is
// one row here and a field in Options.
constexpr std::array kTable = {
    OptionRow{"help", 'h', Takes::Nothing, "", "show this text and exit",
              [](Options& o, std::string_view) {
                o.action = Action::ShowHelp;
                return std::string();
              }},
    OptionRow{"version", 0, Takes::Nothing, "", "show the version and exit",
              [](Options& o, std::string_view) {
                o.action = Action::ShowVersion;
                return std::string();
              }},
    OptionRow{"fullscreen", 'f', Takes::Nothing, "", "start full screen",
              [](Options& o, std::string_view) {
                o.windowMode = WindowMode::Fullscreen;
                return std::string();
              }},
    OptionRow{"window", 'w', Takes::Nothing, "", "start in a window (the default)",
              [](Options& o, std::string_view) {
                o.windowMode = WindowMode::Window;
                return std::string();
              }},
    OptionRow{"scale", 0, Takes::Value, "N",
              "make the window N times 640 x 480 (1 to 8; the default\nis the largest that fits the screen)",
              ApplyScale},
    OptionRow{"terminal", 0, Takes::Nothing, "", "play in the terminal even where a display exists",
              [](Options& o, std::string_view) {
                o.terminal = true;
                return std::string();
              }},
    OptionRow{"terminal-graphics", 0, Takes::Value, "MODE",
              "play in the terminal, drawn as MODE:\nauto (ask the terminal; the default), kitty,\n"
              "sixel, blocks (colour half blocks) or none",
              ApplyTerminalGraphics},
    OptionRow{"dir", 0, Takes::Path, "DIR",
              "run in DIR, where the record file is kept\n(default: the current folder)",
              [](Options& o, std::string_view value) {
                o.folder = Folder::Given;
                o.directory = value;
                return std::string();
              }},
    OptionRow{"user-dir", 0, Takes::Nothing, "",
              "run in the per-user folder " ZK_USER_FOLDER_NAME "\n(" ZK_USER_FOLDER_USUALLY
              "), created when missing",
              [](Options& o, std::string_view) {
                o.folder = Folder::User;
                return std::string();
              }},
    OptionRow{"no-pause-when-inactive", 0, Takes::Nothing, "",
              "go on while the window has lost the\nfocus (it always holds still while minimised)",
              [](Options& o, std::string_view) {
                o.pauseWhenInactive = false;
                return std::string();
              }},
    OptionRow{"record-input", 0, Takes::Path, "FILE",
              "write the run's keys to FILE, each\nwith the tick it came after, to replay it",
              [](Options& o, std::string_view value) {
                o.recordInput = value;
                return std::string();
              }},
    OptionRow{"replay", 0, Takes::Path, "FILE",
              "play a run recorded with --record-input again; the\nkeyboard then only ends it (Ctrl+C)",
              [](Options& o, std::string_view value) {
                o.replay = value;
                return std::string();
              }},
};

// getopt_long's value for an option without a short name.
constexpr int kLongOnly = 256;

int ValueOf(std::size_t index) {
  return kTable[index].shortName != 0 ? kTable[index].shortName : kLongOnly + static_cast<int>(index);
}

const OptionRow* FindByValue(int value) {
  for (std::size_t i = 0; i < kTable.size(); ++i) {
    if (ValueOf(i) == value) return &kTable[i];
  }
  return nullptr;
}

std::string Named(const OptionRow& row) {
  return Join({"'--", row.name, "'"});
}

Options Misused(std::string problem) {
  Options o;
  o.action = Action::Misuse;
  o.problem = std::move(problem);
  return o;
}

}  // namespace

Options ParseOptions(int argc, char* const* argv) {
  std::vector<option> longOptions;
  std::string shortOptions = ":";  // a missing value is reported as ':'
  for (std::size_t i = 0; i < kTable.size(); ++i) {
    const OptionRow& row = kTable[i];
    const int hasArg = row.takes == Takes::Nothing ? no_argument : required_argument;
    longOptions.push_back({row.name.data(), hasArg, nullptr, ValueOf(i)});
    if (row.shortName != 0) {
      shortOptions += row.shortName;
      if (hasArg == required_argument) shortOptions += ':';
    }
  }
  longOptions.push_back({nullptr, 0, nullptr, 0});

  Options options;
  opterr = 0;
  optind = 0;  // start afresh, also when parsed before
  for (;;) {
    const int c = getopt_long(argc, argv, shortOptions.c_str(), longOptions.data(), nullptr);
    if (c == -1) break;
    if (c == '?' || c == ':') {
      // getopt_long leaves the option's value in optopt, 0 for an unknown
      // long option, whose word is then the one just passed.
      const OptionRow* row = FindByValue(optopt);
      if (c == ':') return Misused(Join({"option ", Named(*row), " needs a value"}));
      if (optopt == 0) {
        const std::string_view word = argv[optind - 1];
        return Misused(Join({"unknown option '", word.substr(0, word.find('=')), "'"}));
      }
      if (row != nullptr) return Misused(Join({"option ", Named(*row), " takes no value"}));
      return Misused(Join({"unknown option '-", std::string(1, static_cast<char>(optopt)), "'"}));
    }
    const OptionRow& row = *FindByValue(c);
    std::string value = optarg != nullptr ? optarg : "";
    if (row.takes != Takes::Nothing && value.empty())
      return Misused(Join({"option ", Named(row), " needs a value"}));
    if (row.takes == Takes::Path) value = std::filesystem::absolute(value).lexically_normal().string();
    if (std::string problem = row.apply(options, value); !problem.empty()) {
      return Misused(Join({"bad value '", optarg, "' for ", Named(row), ": ", problem}));
    }
  }
  if (optind < argc) return Misused(Join({"unexpected argument '", argv[optind], "'"}));
  if (!options.recordInput.empty() && !options.replay.empty()) {
    return Misused("'--record-input' and '--replay' do not go together");
  }
#ifdef _WIN32
  // The terminal front end speaks to a Unix terminal; Windows' console is
  // not one, and the window runs everywhere there.
  if (options.terminal)
    return Misused(
        "'--terminal' and '--terminal-graphics' need a Unix terminal; on Windows the game plays in its "
        "window");
#endif
  if (options.terminal && (!options.recordInput.empty() || !options.replay.empty())) {
    return Misused("'--record-input' and '--replay' need the window, not '--terminal'");
  }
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
  constexpr std::size_t kHelpColumn = 24;
  for (const OptionRow& row : kTable) {
    std::string line = row.shortName != 0 ? std::string("  -") + row.shortName + ", " : std::string(6, ' ');
    line += Join({"--", row.name});
    if (row.takes != Takes::Nothing) line += Join({" ", row.valueName});
    line.resize(std::max(kHelpColumn, line.size() + 2), ' ');
    std::string_view help = row.help;
    for (std::size_t end; (end = help.find('\n')) != std::string_view::npos; help.remove_prefix(end + 1)) {
      line += Join({help.substr(0, end), "\n", std::string(kHelpColumn, ' ')});
    }
    text += line + std::string(help) + "\n";
  }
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
      "Exit status:\n"
      "  0    the game ended (\"konec\" in the menu, or after a message)\n"
      "  2    an option was misused or the folder cannot be used\n"
      "  255  Ctrl+Break or Ctrl+C ended the program\n";
  return text;
}

std::string VersionText() {
  return Join({"zirkovan ", kZirkovanVersion, "\n"});
}

std::string MisuseText(const Options& options) {
  return Join({"zirkovan: ", options.problem, "\nTry 'zirkovan --help'.\n"});
}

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
      if (auto error = pc::host::MakeWritableFolder(folder)) return error;
      break;
    }
  }
  return pc::host::EnterFolder(folder);
}

}  // namespace launcher
