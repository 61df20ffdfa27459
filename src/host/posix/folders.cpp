// The folders on a POSIX host: the base directory rules' data folder.
#include "host/folders.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "host/posix/folder_walk.hpp"

namespace pc::host {
namespace {

std::string Failure(const std::string& folder, const std::string& why) {
  return "zirkovan: cannot use the folder '" + folder + "': " + why;
}

}  // namespace

std::optional<std::string> UserDataFolder(std::string* whyNot, std::string* mustExist) {
  // A relative XDG_DATA_HOME is to be ignored, as if it were not set. The
  // folder it names may be made, but never the home folder.
  const char* data = std::getenv("XDG_DATA_HOME");
  const char* home = std::getenv("HOME");
  if (data != nullptr && data[0] == '/') {
    if (mustExist != nullptr) {
      const std::string base = data;
      *mustExist =
          home != nullptr && home[0] == '/' && base.starts_with(std::string(home) + "/") ? home : "/";
    }
    return std::string(data) + "/zirkovan";
  }
  if (home != nullptr && home[0] == '/') {
    if (mustExist != nullptr) *mustExist = home;
    return std::string(home) + "/.local/share/zirkovan";
  }
  if (whyNot != nullptr) *whyNot = "neither XDG_DATA_HOME nor HOME is set";
  return std::nullopt;
}

std::optional<std::string> UserStateFolder() {
  const char* state = std::getenv("XDG_STATE_HOME");
  if (state != nullptr && state[0] == '/') return std::string(state) + "/zirkovan";
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return std::string(home) + "/.local/state/zirkovan";
  return std::nullopt;
}

// Every missing folder on the way gets mode 0700, as the base directory
// rules ask for the folders they name. The way is walked by the record's
// rule for links (folder_walk.hpp).
std::optional<std::string> MakeWritableFolder(const std::string& path, const std::string& mustExist) {
  std::string why;
  const int folder = MakeFolderByOwnLinks(path, path.starts_with(mustExist) ? mustExist : "", why);
  if (folder < 0) return Failure(path, why);
  // The record must be writable there, or every game would be lost.
  const bool writable = faccessat(folder, ".", W_OK, 0) == 0;
  const int error = errno;
  close(folder);
  if (!writable) return Failure(path, std::strerror(error));
  return std::nullopt;
}

std::optional<std::string> EnterFolder(const std::string& path) {
  std::string why;
  const int folder = OpenFolderByOwnLinks(path, why);
  if (folder < 0) return Failure(path, why);
  const bool entered = faccessat(folder, ".", R_OK | X_OK, 0) == 0 && fchdir(folder) == 0;
  const int error = errno;
  close(folder);
  if (!entered) return Failure(path, std::strerror(error));
  return std::nullopt;
}

bool SaveCouldSucceed(const std::string& name) {
  struct stat st {};
  if (lstat(name.c_str(), &st) == 0) {
    return S_ISREG(st.st_mode) && (st.st_mode & 0222) != 0 &&
           faccessat(AT_FDCWD, name.c_str(), W_OK, AT_EACCESS) == 0;
  }
  return errno == ENOENT && faccessat(AT_FDCWD, ".", W_OK | X_OK, AT_EACCESS) == 0;
}

}  // namespace pc::host
