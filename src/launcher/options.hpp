// The options of the game binary. They belong to the machine the game runs
// on, like a PC's set-up: the game itself still takes no arguments.
#pragma once

#include <optional>
#include <string>

#include "frontends/terminal/graphics_mode.hpp"

namespace launcher {

enum class Action { Run, ShowHelp, ShowVersion, Misuse };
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
  std::string recordInput;  // a file to write the run's input to, made absolute; "" for none
  std::string replay;       // a recorded run to play again, made absolute; "" for none
  std::string config;       // the settings file to read instead of the usual one, made absolute
  bool noConfig = false;    // read no settings file
};

// The launcher's exit status for a misused option or an unusable folder.
inline constexpr int kMisuseStatus = 2;

// Parses argv with getopt_long; a path given to an option is made absolute
// against the folder the program was started in.
Options ParseOptions(int argc, char* const* argv);

std::string HelpText();
std::string VersionText();
// The two lines for standard error after a misuse.
std::string MisuseText(const Options& options);

// Makes the folder the options name the current one, creating the per-user
// folder (host/folders.hpp) on first use. Returns the error message when the folder
// cannot be used.
std::optional<std::string> EnterFolder(const Options& options);

}  // namespace launcher
