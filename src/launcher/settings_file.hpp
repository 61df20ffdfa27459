// The settings file: the machine's set-up kept between runs, one option a
// line in its long name, read before the command line, which wins over it.
//
//   # a comment; blank lines are ignored
//   fullscreen = yes
//   scaling = integer
//   key-repeat = pc
//   pause-when-inactive = no
//
// A bad line, an unknown name or a setting given twice is one message
// naming the file and the line, and the program ends as after a misused
// option.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "launcher/options.hpp"

namespace launcher {

// The file is small by nature; a larger one is refused unread.
inline constexpr std::size_t kSettingsFileMaxBytes = std::size_t{64} * 1024;

// Where the file is looked for: $XDG_CONFIG_HOME/zirkovan/zirkovan.conf (an
// absolute XDG_CONFIG_HOME only), by default ~/.config/zirkovan/zirkovan.conf;
// nothing when neither variable gives a place. On Windows it is
// %APPDATA%\Zirkovan\zirkovan.conf, in the folder of --user-dir.
std::optional<std::string> DefaultSettingsFile();

// A file's lines as the command-line words they stand for ("--scale=2",
// "--fullscreen"), each with its place, or the first bad line's problem as
// "FILE:LINE: what". Relative folders in it are taken from the file's own
// folder. A setting may be given once (a second name of it too). The text
// is UTF-8, with or without a byte-order mark, or UTF-16 after its mark.
struct Settings {
  std::vector<GivenWord> words;
  std::string problem;
};
Settings ReadSettingsText(std::string_view text, const std::string& fileName);

// Reads the file with the host's bounded reader: only a regular file, at
// most kSettingsFileMaxBytes. A missing file is no problem unless it was
// asked for by name.
Settings ReadSettingsFile(const std::string& path, bool askedFor);

// The options of the settings file with the command line's over them.
Options ParseOptionsOver(const Settings& settings, int argc, char* const* argv);

// The whole start: the command line, then (unless --no-config) the settings
// file it names or the usual one, then the command line again over it. A
// problem with the file is a misuse whose text names the file and line.
Options ParseCommandLineAndSettings(int argc, char* const* argv);

}  // namespace launcher
