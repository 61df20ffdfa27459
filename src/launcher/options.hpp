// The options of the game binary. They belong to the machine the game runs
// on, like a PC's set-up: the game itself still takes no arguments.
#pragma once

#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "frontends/shared/host_keys.hpp"
#include "frontends/terminal/graphics_mode.hpp"
#include "platform/language.hpp"

namespace launcher {

enum class Action { Run, ShowHelp, ShowVersion, PrintSettings, Misuse };
enum class WindowMode { Window, Fullscreen };
enum class Folder { Current, Given, User };
// What repeats a held key (the emulated keyboard's setting): nothing, the
// emulated PC keyboard itself, or the host.
enum class KeyRepeat { Off, Pc, Host };
// How the picture is enlarged: edges blended to the 4:3 size that fills the
// room, the largest whole multiple on black, or linear filtering throughout.
enum class Scaling { Sharp, Integer, Smooth };

struct Options {
  Action action = Action::Run;
  std::string problem;  // with Misuse: one line naming what was wrong
  WindowMode windowMode = WindowMode::Window;
  int scale = 0;  // window size in multiples of 640 x 480; 0: the largest that fits
  bool terminal = false;
  pc::term::GraphicsMode terminalGraphics = pc::term::GraphicsMode::Auto;
  Folder folder = Folder::Current;
  std::string directory;  // with Folder::Given, made absolute
  bool pauseWhenInactive = true;
  KeyRepeat keyRepeat = KeyRepeat::Off;
  Scaling scaling = Scaling::Sharp;
  pc::Language language = pc::Language::Czech;  // never the host's locale: the player chooses
  std::string recordInput;     // a file to write the run's input to, made absolute; "" for none
  std::string replay;          // a recorded run to play again, made absolute; "" for none
  std::string config;          // the settings file to read instead of the usual one, made absolute
  bool noConfig = false;       // read no settings file
  pc::shared::KeyChoice keys;  // further keys for the game's keys
  bool forgetWindow = false;   // start afresh, not as the window was left
  // Where each setting not at its default was given, by the setting's name
  // ("FILE:LINE", or "the command line"); the later place wins.
  std::map<std::string, std::string, std::less<>> origin;
};

// A setting as the settings file and its documents show it: its name, a
// line saying what it does and its values, and its default (a value, or
// what the default means where it has none of its own).
struct SettingDoc {
  std::string_view name;
  std::string_view comment;
  std::string_view byDefault;
};
// Every setting, in the order of the options table; the settings file
// reads these names and --print-settings writes them.
std::span<const SettingDoc> SettingDocs();

// A settings file's line "name = value" as the option word it stands for
// ("--scale=2", "--window"; empty for a no that changes nothing), the
// setting it sets (another's for a second name of it: window sets
// fullscreen), or what is wrong with it. A relative folder is taken from
// `folder`.
struct SettingLine {
  std::string word;
  std::string sets;
  std::string problem;
};
SettingLine SettingAsOption(std::string_view name, std::string_view value, std::string_view folder);

// Option words from somewhere other than the command line (the settings
// file's lines), each with the place it came from, and the command line's
// options over them.
struct GivenWord {
  std::string word;  // as SettingAsOption gives it
  std::string sets;
  std::string origin;  // "FILE:LINE"
};
Options ParseWordsThenCommandLine(std::span<const GivenWord> words, int argc, char* const* argv);

// The launcher's exit status for a misused option or an unusable folder.
inline constexpr int kMisuseStatus = 2;

// Parses argv with getopt_long; a path given to an option is made absolute
// against the folder the program was started in.
Options ParseOptions(int argc, char* const* argv);

std::string HelpText();
// The settings in force as a settings file (--print-settings): every
// setting with its comment, those at their default commented out, the
// others saying where they came from.
std::string SettingsText(const Options& options);
// The man page's OPTIONS section after its heading, made from the table as
// the help is (roff): each option's line, then its text.
std::string ManualOptions();
std::string VersionText();
// The two lines for standard error after a misuse.
std::string MisuseText(const Options& options);

// Makes the folder the options name the current one, creating the per-user
// folder (host/folders.hpp) on first use. Returns the error message when the folder
// cannot be used.
std::optional<std::string> EnterFolder(const Options& options);
// Once in a folder --dir gave: a note for standard error when no record
// could be saved there (the game plays on: a read-only record is the
// player's right, and the game itself never says).
std::optional<std::string> RecordNote(const Options& options, const std::string& recordFile);

}  // namespace launcher
