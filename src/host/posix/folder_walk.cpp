/*
 * Walks a path one name at a time, holding a descriptor on the folder reached so far, so each
 * lookup is relative to that folder. Names still to visit sit on a stack, and a link's target is
 * pushed onto it. Walk owns the descriptor it is given: it closes it on failure or returns the
 * last one, which the caller must close.
 */
#include "host/posix/folder_walk.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <vector>

namespace pc::host {
namespace {

// As many links as the system itself follows in a row.
constexpr int kMaxLinks = 40;
#ifdef O_PATH
constexpr int kFolderFlags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
#else
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
#endif

// The names of a path, last first, so the next one is taken off the back.
void PushNames(const std::string& path, std::vector<std::string>& names) {
  // Empty names are dropped, so "/a//b/" gives a and b. With c still waiting, a link to "x/y"
  // makes the stack c, y, x: x is taken next and c last.
  std::vector<std::string> forward;
  for (std::size_t at = 0; at < path.size();) {
    const std::size_t end = std::min(path.find('/', at), path.size());
    if (end > at) forward.push_back(path.substr(at, end - at));
    at = end + 1;
  }
  names.insert(names.end(), forward.rbegin(), forward.rend());
}

// The reason is built before the call, so closing fd cannot disturb the errno it came from.
int Fail(int fd, std::string& why, std::string reason) {
  if (fd >= 0) ::close(fd);
  why = std::move(reason);
  return -1;
}

int Root(const std::string& path) {
  return ::open(!path.empty() && path[0] == '/' ? "/" : ".", kFolderFlags);
}

// From folder (which it takes over) down the names of path; missing folders
// are made when make says so.
int Walk(int folder, const std::string& path, bool make, std::string& why) {
  if (folder < 0) return Fail(-1, why, std::strerror(errno));
  std::vector<std::string> names;
  PushNames(path, names);
  int links = 0;
  while (!names.empty()) {
    const std::string name = std::move(names.back());
    names.pop_back();
    if (name == ".") continue;
    int next = ::openat(folder, name.c_str(), kFolderFlags);
    if (next < 0 && errno == ENOENT && make) {
      // EEXIST means someone else made the name first; the second open then judges what is there,
      // a link included.
      if (::mkdirat(folder, name.c_str(), 0700) != 0 && errno != EEXIST)
        return Fail(folder, why, std::strerror(errno));
      next = ::openat(folder, name.c_str(), kFolderFlags);
    }
    if (next >= 0) {
      ::close(folder);
      folder = next;
      continue;
    }
    // Kept because fstatat may overwrite errno.
    const int error = errno;
    struct stat st {};
    if ((error != ELOOP && error != ENOTDIR) ||
        ::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISLNK(st.st_mode))
      return Fail(folder, why, std::strerror(error));
    if (st.st_uid != ::geteuid() && st.st_uid != 0)
      return Fail(folder, why, "'" + name + "' on the way is a link of another user's");
    if (++links > kMaxLinks) return Fail(folder, why, std::strerror(ELOOP));
    std::array<char, 4096> target{};
    const ssize_t length = ::readlinkat(folder, name.c_str(), target.data(), target.size());
    // A completely filled buffer may hold a shortened target, so it is refused.
    if (length <= 0 || static_cast<std::size_t>(length) == target.size())
      return Fail(folder, why, std::strerror(length < 0 ? errno : ENAMETOOLONG));
    const std::string to(target.data(), static_cast<std::size_t>(length));
    if (to[0] == '/') {
      ::close(folder);
      folder = Root(to);
      if (folder < 0) return Fail(-1, why, std::strerror(errno));
    }
    PushNames(to, names);  // relative to the link's own folder, where the walk stands
  }
  return folder;
}

}  // namespace

int OpenFolderByOwnLinks(const std::string& path, std::string& why) {
  return Walk(Root(path), path, false, why);
}

int MakeFolderByOwnLinks(const std::string& path, const std::string& mustExist, std::string& why) {
  const int base = Walk(Root(path), mustExist, false, why);
  // With mustExist "/home/u" and path "/home/u/a/b", the second walk gets "/a/b" and starts from
  // base, since its leading slash yields no name.
  return base < 0 ? -1 : Walk(base, path.substr(std::min(mustExist.size(), path.size())), true, why);
}

}  // namespace pc::host
