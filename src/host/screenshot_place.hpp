// Where the window's screenshot key puts its pictures, and under which name:
// the desktop's pictures folder (on Windows the Pictures known folder), else
// ~/Pictures, else the record folder;
// zirkovan-YYYYMMDD-HHMMSS.png, with -2, -3, ... rather than overwrite.
#pragma once

#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace pc::host {

// The parts of the environment the choice depends on ("" when unset).
struct PlaceEnvironment {
  std::string home;          // $HOME
  std::string configHome;    // $XDG_CONFIG_HOME
  std::string picturesDir;   // $XDG_PICTURES_DIR
  std::string recordFolder;  // the folder the record file lives in
  static PlaceEnvironment FromProcess();
};

// XDG_PICTURES_DIR as a user-dirs.dirs file sets it ("$HOME/..." or an
// absolute path, in double quotes), or nothing.
std::optional<std::filesystem::path> PicturesDirFromUserDirs(std::string_view fileText,
                                                             std::string_view home);

// The folder for screenshots: the pictures folder of user-dirs.dirs (or of
// the environment), made when missing; else ~/Pictures when it exists; else
// the record folder.
std::filesystem::path ScreenshotFolder(const PlaceEnvironment& env);

// "zirkovan-20261222-101530" for that local time.
std::string ScreenshotBaseName(const std::tm& local);

// The first of base.png, base-2.png, base-3.png, ... in folder that does not exist yet.
std::filesystem::path FreeScreenshotPath(const std::filesystem::path& folder, const std::string& base);

}  // namespace pc::host
