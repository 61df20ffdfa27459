// Where the window's screenshot key puts its pictures, and under which name:
// the desktop's pictures folder, else ~/Pictures, else the home folder (as
// the desktop's own folder rules fall back), else the record folder;
// zirkovan-YYYYMMDD-HHMMSS.png, with -2, -3, ... rather than overwrite.
// On Windows (host/windows/screenshot_place.cpp) the pictures folder is the
// Pictures known folder.
#pragma once

#include <cstddef>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace pc::host {

// user-dirs.dirs is a few lines; anything larger is not one.
inline constexpr std::size_t kMaxUserDirsBytes = std::size_t{64} << 10;

// The parts of the environment the choice depends on ("" when unset).
struct PlaceEnvironment {
  std::string home;          // $HOME
  std::string configHome;    // $XDG_CONFIG_HOME
  std::string picturesDir;   // $XDG_PICTURES_DIR
  std::string recordFolder;  // the folder the record file lives in
  // The pictures folder user-dirs.dirs names, read once (ReadUserDirs).
  std::optional<std::filesystem::path> userDirsPictures;
  // The environment, and user-dirs.dirs read: call it at the start, on the
  // program's thread, never where a slow file would freeze the window.
  static PlaceEnvironment FromProcess();
};

// XDG_PICTURES_DIR as a user-dirs.dirs file sets it ("$HOME/..." or an
// absolute path, in double quotes), or nothing.
std::optional<std::filesystem::path> PicturesDirFromUserDirs(std::string_view fileText,
                                                             std::string_view home);

// Fills env.userDirsPictures from $XDG_CONFIG_HOME/user-dirs.dirs (else
// ~/.config/user-dirs.dirs): a regular file of at most kMaxUserDirsBytes,
// else none.
void ReadUserDirs(PlaceEnvironment& env);

// The folder for screenshots: the first of user-dirs.dirs' pictures folder,
// $XDG_PICTURES_DIR, ~/Pictures, ~ and the record folder that is a folder
// the player may write in. None is ever made.
std::filesystem::path ScreenshotFolder(const PlaceEnvironment& env);

// "zirkovan-20261222-101530" for that local time.
std::string ScreenshotBaseName(const std::tm& local);

// A new file for a screenshot in folder: base.png, else base-2.png,
// base-3.png, ..., each created with O_CREAT | O_EXCL | O_NOFOLLOW in the
// folder's descriptor, so no name is looked at first and no link (dangling
// or not) is ever followed. The descriptor, or -1 with errno; made is the
// path created.
int CreateScreenshotFile(const std::filesystem::path& folder, const std::string& base,
                         std::filesystem::path& made);

}  // namespace pc::host
