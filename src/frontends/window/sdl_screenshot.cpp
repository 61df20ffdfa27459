// Saving the window's screenshots.
#include "frontends/window/sdl_screenshot.hpp"

#include <ctime>
#include <system_error>

#include "host/utf8_paths.hpp"
#include "platform/language.hpp"
#include "png/png_writer.hpp"

namespace pc::sdl {

// Until the PNG is written in full the result names the folder, so each early return and a failed
// write say where it could not be saved; success alone swaps in the file's own path.
SavedShot SaveShot(const Picture& picture, const host::PlaceEnvironment& place) {
  const std::filesystem::path folder = host::ScreenshotFolder(place);
  SavedShot shot{false, host::Utf8Of(folder)};
  // An empty picture stops here, before a file is made, so nothing has to be removed.
  if (picture.width <= 0 || picture.height <= 0) return shot;
  const std::time_t now = std::time(nullptr);
  std::tm local{};
#ifdef _WIN32
  // The result comes first here and the time second, the reverse of localtime_r.
  localtime_s(&local, &now);
#else
  localtime_r(&now, &local);
#endif
  std::filesystem::path path;
  const int fd = host::CreateScreenshotFile(folder, host::ScreenshotBaseName(local), path);
  if (fd < 0) return shot;
  if (SavePng(fd, picture)) {
    shot = {true, host::Utf8Of(path)};
  } else {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);  // the file just made, half written
  }
  return shot;
}

std::string ShotNotice(const SavedShot& shot) {
  if (GetLanguage() == Language::English) {
    return shot.saved ? "screenshot saved: " + shot.path : "the screenshot cannot be saved as " + shot.path;
  }
  return shot.saved ? "snimek ulozen: " + shot.path : "snimek nelze ulozit do " + shot.path;
}

}  // namespace pc::sdl
