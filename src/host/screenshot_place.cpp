// The screenshot key's folder and file names, on every desktop host: on
// Windows the pictures folder is the Pictures known folder.
#include "host/screenshot_place.hpp"

#ifdef _WIN32
#include <shlobj.h>
#include <windows.h>

#include "host/windows/wide_names.hpp"
#else
#include <unistd.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <system_error>

namespace pc::host {
namespace {

#ifndef _WIN32
std::string FromEnvironment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}
#endif

bool WritableFolder(const std::filesystem::path& folder) {
  std::error_code error;
#ifdef _WIN32
  // Windows' rights are no mode bits: a folder the user cannot write is found
  // out by the write, which then says so in the title.
  return std::filesystem::is_directory(folder, error);
#else
  return std::filesystem::is_directory(folder, error) && access(folder.c_str(), W_OK) == 0;
#endif
}

#ifdef _WIN32
std::string PicturesKnownFolder() {
  wchar_t* path = nullptr;
  std::string folder;
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Pictures, KF_FLAG_DEFAULT, nullptr, &path)))
    folder = Narrow(path);
  CoTaskMemFree(path);
  return folder;
}
#endif

}  // namespace

PlaceEnvironment PlaceEnvironment::FromProcess() {
  PlaceEnvironment env;
#ifdef _WIN32
  env.picturesDir = PicturesKnownFolder();
#else
  env.home = FromEnvironment("HOME");
  env.configHome = FromEnvironment("XDG_CONFIG_HOME");
  env.picturesDir = FromEnvironment("XDG_PICTURES_DIR");
#endif
  std::error_code error;
  env.recordFolder = std::filesystem::current_path(error).string();
  return env;
}

std::optional<std::filesystem::path> PicturesDirFromUserDirs(std::string_view text, std::string_view home) {
  std::optional<std::filesystem::path> found;
  while (!text.empty()) {
    const std::size_t end = std::min(text.find('\n'), text.size());
    std::string_view line = text.substr(0, end);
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
      if (home.empty() || (!value.empty() && value.front() != '/')) continue;
      found = std::filesystem::path(std::string(home) + std::string(value));
    } else if (value.starts_with("/")) {
      found = std::filesystem::path(std::string(value));
    }
  }
  return found;
}

std::filesystem::path ScreenshotFolder(const PlaceEnvironment& env) {
  std::optional<std::filesystem::path> pictures;
  std::filesystem::path config = env.configHome;
  if (config.empty() || config.is_relative()) {
    if (!env.home.empty()) config = std::filesystem::path(env.home) / ".config";
  }
  if (!config.empty()) {
    std::ifstream in(config / "user-dirs.dirs");
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    pictures = PicturesDirFromUserDirs(text, env.home);
  }
  if (!pictures && !env.picturesDir.empty() && std::filesystem::path(env.picturesDir).is_absolute()) {
    pictures = env.picturesDir;
  }
  if (pictures) {
    std::error_code error;
    std::filesystem::create_directories(*pictures, error);
    if (WritableFolder(*pictures)) return *pictures;
  }
  if (!env.home.empty()) {
    std::filesystem::path home = std::filesystem::path(env.home) / "Pictures";
    if (WritableFolder(home)) return home;
  }
  return env.recordFolder.empty() ? std::filesystem::path(".") : std::filesystem::path(env.recordFolder);
}

std::string ScreenshotBaseName(const std::tm& local) {
  char name[64];
  std::snprintf(name, sizeof name, "zirkovan-%04d%02d%02d-%02d%02d%02d", local.tm_year + 1900,
                local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  return name;
}

std::filesystem::path FreeScreenshotPath(const std::filesystem::path& folder, const std::string& base) {
  std::error_code error;
  std::filesystem::path path = folder / (base + ".png");
  for (int n = 2; std::filesystem::exists(path, error); ++n) {
    path = folder / (base + "-" + std::to_string(n) + ".png");
  }
  return path;
}

}  // namespace pc::host
