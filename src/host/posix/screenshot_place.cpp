// The screenshot key's folder and file names.
#include "host/screenshot_place.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>

#include "host/bounded_file.hpp"

namespace pc::host {
namespace {

// Chooses a folder for screenshots and creates the picture's file there. FromProcess gathers the
// environment into a PlaceEnvironment and has ReadUserDirs add the folder parsed from
// user-dirs.dirs. ScreenshotFolder picks from that snapshot, testing the disk anew on each call,
// and CreateScreenshotFile takes a folder and a base name and hands back an open descriptor, which
// the caller must close.
std::string FromEnvironment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

bool WritableFolder(const std::filesystem::path& folder) {
  std::error_code error;
  return std::filesystem::is_directory(folder, error) && access(folder.c_str(), W_OK) == 0;
}

}  // namespace

PlaceEnvironment PlaceEnvironment::FromProcess() {
  PlaceEnvironment env;
  env.home = FromEnvironment("HOME");
  env.configHome = FromEnvironment("XDG_CONFIG_HOME");
  env.picturesDir = FromEnvironment("XDG_PICTURES_DIR");
  std::error_code error;
  // On failure this gives an empty path rather than throwing, and ScreenshotFolder turns that into
  // ".".
  env.recordFolder = std::filesystem::current_path(error).string();
  // Must come after home and configHome are set, since they decide which file is read.
  ReadUserDirs(env);
  return env;
}

std::optional<std::filesystem::path> PicturesDirFromUserDirs(std::string_view text, std::string_view home) {
  // Each later valid line overwrites this, so the last one wins; an invalid line leaves an earlier
  // result standing.
  std::optional<std::filesystem::path> found;
  while (!text.empty()) {
    const std::size_t end = std::min(text.find('\n'), text.size());
    std::string_view line = text.substr(0, end);
    // A last line without a newline has end equal to the size, so end + 1 is capped to keep
    // remove_prefix in range.
    text.remove_prefix(std::min(end + 1, text.size()));
    const std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string_view::npos) continue;
    line.remove_prefix(first);
    constexpr std::string_view kName = "XDG_PICTURES_DIR=\"";
    if (!line.starts_with(kName)) continue;
    line.remove_prefix(kName.size());
    const std::size_t close = line.find('"');
    if (close == std::string_view::npos) continue;
    std::string_view value = line.substr(0, close);
    // The file's own rule: a path relative to $HOME, or an absolute one.
    if (value.starts_with("$HOME")) {
      value.remove_prefix(5);
      // With home "/home/u", "$HOME/Shots" leaves "/Shots" and gives "/home/u/Shots"; "$HOMEWORK"
      // leaves "WORK" and is skipped.
      if (home.empty() || (!value.empty() && value.front() != '/')) continue;
      found = std::filesystem::path(std::string(home) + std::string(value));
    } else if (value.starts_with("/")) {
      found = std::filesystem::path(std::string(value));
    }
  }
  return found;
}

void ReadUserDirs(PlaceEnvironment& env) {
  env.userDirsPictures.reset();
  std::filesystem::path config = env.configHome;
  if (config.empty() || config.is_relative()) {
    if (env.home.empty()) return;
    config = std::filesystem::path(env.home) / ".config";
  }
  std::string text;
  if (ReadRegularFile(config / "user-dirs.dirs", kMaxUserDirsBytes, text) != FileRead::Read) return;
  env.userDirsPictures = PicturesDirFromUserDirs(text, env.home);
}

std::filesystem::path ScreenshotFolder(const PlaceEnvironment& env) {
  // A folder that is named but missing is the player's to make: the next
  // place is taken instead, as the desktop's rules do.
  if (env.userDirsPictures && WritableFolder(*env.userDirsPictures)) return *env.userDirsPictures;
  if (!env.picturesDir.empty() && env.picturesDir.front() == '/' && WritableFolder(env.picturesDir))
    return env.picturesDir;
  if (!env.home.empty()) {
    std::filesystem::path pictures = std::filesystem::path(env.home) / "Pictures";
    if (WritableFolder(pictures)) return pictures;
    if (WritableFolder(env.home)) return env.home;
  }
  // The last resort is returned without a write test, so creating the file there may still fail.
  return env.recordFolder.empty() ? std::filesystem::path(".") : std::filesystem::path(env.recordFolder);
}

int CreateScreenshotFile(const std::filesystem::path& folder, const std::string& base,
                         std::filesystem::path& made) {
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return -1;
  // Enough names for a key held down for a long second; past them, none.
  constexpr int kMostNames = 1000;
  int fd = -1;
  for (int n = 1; n <= kMostNames; ++n) {
    const std::string name = n == 1 ? base + ".png" : base + "-" + std::to_string(n) + ".png";
    fd = ::openat(dir, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0644);
    if (fd >= 0) {
      made = folder / name;
      break;
    }
    // Only a taken name is worth another number; denied access, say, would fail the same way for
    // the next one.
    if (errno != EEXIST) break;
  }
  // close may change errno, which the caller reads when the result is -1.
  const int kept = errno;
  ::close(dir);
  errno = kept;
  return fd;
}

}  // namespace pc::host
