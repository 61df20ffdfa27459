// The folders on a POSIX host: the base directory rules' data folder.
#include "host/folders.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace pc::host {
namespace {

std::string Failure(const std::string& folder, int error) {
  return "zirkovan: cannot use the folder '" + folder + "': " + std::strerror(error);
}

}  // namespace

std::optional<std::string> UserDataFolder(std::string* whyNot) {
  // A relative XDG_DATA_HOME is to be ignored, as if it were not set.
  const char* data = std::getenv("XDG_DATA_HOME");
  if (data != nullptr && data[0] == '/') return std::string(data) + "/zirkovan";
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return std::string(home) + "/.local/share/zirkovan";
  if (whyNot != nullptr) *whyNot = "neither XDG_DATA_HOME nor HOME is set";
  return std::nullopt;
}

// Every missing folder on the way gets mode 0700, as the base directory
// rules ask for the folders they name.
std::optional<std::string> MakeWritableFolder(const std::string& path) {
  for (std::size_t at = 1; at <= path.size(); ++at) {
    if (at < path.size() && path[at] != '/') continue;
    const std::string part = path.substr(0, at);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return Failure(path, errno);
  }
  // The record must be writable there, or every game would be lost.
  if (access(path.c_str(), W_OK) != 0) return Failure(path, errno);
  return std::nullopt;
}

std::optional<std::string> EnterFolder(const std::string& path) {
  struct stat status {};
  if (stat(path.c_str(), &status) != 0) return Failure(path, errno);
  if (!S_ISDIR(status.st_mode)) return Failure(path, ENOTDIR);
  if (access(path.c_str(), R_OK | X_OK) != 0 || chdir(path.c_str()) != 0) return Failure(path, errno);
  return std::nullopt;
}

}  // namespace pc::host
