// Saving the window's screenshots.
#include "frontends/window/sdl_screenshot.hpp"

#include <ctime>

#include "host/screenshot_place.hpp"
#include "png/png_writer.hpp"

namespace pc::sdl {

SavedShot SaveShot(const Picture& picture) {
  const std::filesystem::path folder = host::ScreenshotFolder(host::PlaceEnvironment::FromProcess());
  SavedShot shot{false, folder.string()};
  if (picture.width <= 0 || picture.height <= 0) return shot;
  const std::time_t now = std::time(nullptr);
  std::tm local{};
#ifdef _WIN32
  localtime_s(&local, &now);
#else
  localtime_r(&now, &local);
#endif
  const std::filesystem::path path = host::FreeScreenshotPath(folder, host::ScreenshotBaseName(local));
  if (SavePng(path.string(), picture)) shot = {true, path.string()};
  return shot;
}

std::string ShotNotice(const SavedShot& shot) {
  return shot.saved ? "snimek ulozen: " + shot.path : "snimek nelze ulozit do " + shot.path;
}

}  // namespace pc::sdl
