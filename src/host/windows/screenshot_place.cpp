// The screenshot key's folder on Windows: the Pictures known folder, else
// the record folder. New files are made with CREATE_NEW, so an existing
// name, a link included, is never written through.
#include "host/screenshot_place.hpp"

#include <fcntl.h>
#include <io.h>
#include <windows.h>
// After windows.h, which it needs.
#include <shlobj.h>

#include <cerrno>
#include <system_error>

#include "host/windows/wide_names.hpp"

namespace pc::host {

PlaceEnvironment PlaceEnvironment::FromProcess() {
  PlaceEnvironment env;
  wchar_t* path = nullptr;
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Pictures, KF_FLAG_DEFAULT, nullptr, &path))) {
    env.picturesDir = Narrow(path);
  }
  CoTaskMemFree(path);
  std::error_code error;
  env.recordFolder = Narrow(std::filesystem::current_path(error).wstring());
  return env;
}

// Windows has no user-dirs.dirs.
void ReadUserDirs(PlaceEnvironment&) {}

std::filesystem::path ScreenshotFolder(const PlaceEnvironment& env) {
  std::error_code error;
  const std::filesystem::path pictures(Widen(env.picturesDir));
  if (!env.picturesDir.empty() && std::filesystem::is_directory(pictures, error)) return pictures;
  return env.recordFolder.empty() ? std::filesystem::path(".")
                                  : std::filesystem::path(Widen(env.recordFolder));
}

int CreateScreenshotFile(const std::filesystem::path& folder, const std::string& base,
                         std::filesystem::path& made) {
  // Enough names for a key held down for a long second; past them, none.
  constexpr int kMostNames = 1000;
  for (int n = 1; n <= kMostNames; ++n) {
    const std::string name = n == 1 ? base + ".png" : base + "-" + std::to_string(n) + ".png";
    const std::filesystem::path path = folder / Widen(name);
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      if (GetLastError() == ERROR_FILE_EXISTS || GetLastError() == ERROR_ALREADY_EXISTS) continue;
      errno = EACCES;
      return -1;
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_WRONLY | _O_BINARY);
    if (fd < 0) {
      CloseHandle(file);
      return -1;
    }
    made = path;
    return fd;
  }
  errno = EEXIST;
  return -1;
}

}  // namespace pc::host
