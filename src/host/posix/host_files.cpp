// The program's small files on a POSIX host.
//
// A file is saved in place: its bytes are written with one call at offset 0,
// then the file is cut to their length and synced. A save cut off at any
// moment leaves the old contents or the new ones, and a full disk cannot
// fail a write over bytes that already exist. Nothing is written beside the
// file, so the save works wherever the file itself may be written, and its
// owner, permissions and hard links stay as they are.
//
// What counts as the program's file:
// - a regular file with at least one write permission bit. A file without
//   any is read-only for every player, root included, as DOS's read-only
//   attribute was: it is never opened for writing, and cannot be read for
//   update either.
// - through symbolic links only when every link on the way belongs to the
//   running user or to root, so a link planted in a shared folder by someone
//   else never makes the game write where it points. After the open, the
//   name is followed again and must lead to the file that was opened.
// - a missing file is created afresh (never through a dangling link).
// Directories, FIFOs, sockets and devices are never opened for more than a
// look, and nothing waits on them.

#include "host/host_files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include "host/posix/fd_io.hpp"
#include "platform/platform.hpp"

namespace pc::host {
namespace {

// As many links as the system itself follows in a row.
constexpr int kMaxLinks = 40;
constexpr int kOpenFlags = O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int Get() const { return fd_; }
  bool Valid() const { return fd_ >= 0; }
  int Release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  // Closes now: a close that fails may have lost written bytes.
  bool Close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

struct Lookup {
  FileFound found = FileFound::Unusable;
  struct stat file {};
  bool throughLink = false;
};

bool Writable(const struct stat& st) {
  return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Follows the name the way the record may be followed: to a regular file
// with a write bit, through links of the running user or root only.
Lookup Follow(const std::string& name) {
  Lookup lookup;
  std::string path = name;
  for (int links = 0; links <= kMaxLinks; ++links) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
      if (errno == ENOENT && links == 0) lookup.found = FileFound::Missing;
      return lookup;  // a dangling link is no file
    }
    if (S_ISREG(st.st_mode)) {
      lookup.found = Writable(st) ? FileFound::File : FileFound::ReadOnly;
      lookup.file = st;
      return lookup;
    }
    if (!S_ISLNK(st.st_mode) || (st.st_uid != ::geteuid() && st.st_uid != 0)) return lookup;
    std::array<char, 4096> target{};
    const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
    if (length <= 0 || static_cast<std::size_t>(length) == target.size()) return lookup;
    const std::string to(target.data(), static_cast<std::size_t>(length));
    const std::size_t slash = path.rfind('/');
    if (to.front() == '/' || slash == std::string::npos) {
      path = to;
    } else {
      path.resize(slash + 1);  // relative to the link's own folder
      path += to;
    }
    lookup.throughLink = true;
  }
  return lookup;
}

// Opens the program's existing file, as `before` found it, for reading and
// writing; -1 when there is none.
int OpenExisting(const std::string& name, const Lookup& before) {
  if (before.found != FileFound::File) return -1;
  // Without a link on the way the name itself must still be no link.
  Descriptor fd(::open(name.c_str(), kOpenFlags | (before.throughLink ? 0 : O_NOFOLLOW)));
  if (!fd.Valid()) return -1;
  struct stat opened {};
  if (::fstat(fd.Get(), &opened) != 0 || !S_ISREG(opened.st_mode) || !Writable(opened)) return -1;
  // The name may have been changed between the look and the open: it must
  // lead, by the same rules, to the file that was opened.
  const Lookup now = before.throughLink ? Follow(name) : before;
  if (now.found != FileFound::File || !SameFile(now.file, opened)) return -1;
  return fd.Release();
}

// Creates the missing file, never through a link; -1 when it cannot.
int CreateNew(const std::string& name) {
  // 0644 less the umask, as a shell would create it.
  Descriptor fd(::open(name.c_str(), kOpenFlags | O_CREAT | O_EXCL | O_NOFOLLOW, 0644));
  if (!fd.Valid()) return -1;
  return fd.Release();
}

}  // namespace

FileFound ReadFile(const std::string& name, std::span<std::uint8_t> bytes, std::size_t& length) {
  const Lookup lookup = Follow(name);
  if (lookup.found != FileFound::File) return lookup.found;
  Descriptor fd(OpenExisting(name, lookup));
  if (!fd.Valid()) return FileFound::Unusable;
  length = ReadFullyAt(fd.Get(), bytes.data(), bytes.size(), 0);
  return FileFound::File;
}

FileSaved SaveFile(const std::string& name, std::span<const std::uint8_t> bytes) {
  if (bytes.size() > kSmallFileBytes) return FileSaved::Refused;
  const Lookup lookup = Follow(name);
  if (lookup.found != FileFound::File && lookup.found != FileFound::Missing) return FileSaved::Refused;
  const bool created = lookup.found == FileFound::Missing;
  Descriptor fd(created ? CreateNew(name) : OpenExisting(name, lookup));
  if (!fd.Valid()) {
    // No room for a new file is a full disk; anything else refuses the save.
    return created && (errno == ENOSPC || errno == EDQUOT) ? FileSaved::Failed : FileSaved::Refused;
  }
  // One write over the old bytes, which a kill cannot split. Only then the
  // file is cut, so a longer file keeps its tail until the new bytes are in.
  std::array<std::uint8_t, kSmallFileBytes> old{};
  const std::size_t oldLength = created ? 0 : ReadFullyAt(fd.Get(), old.data(), bytes.size(), 0);
  ssize_t written = -1;
  do {
    written = ::pwrite(fd.Get(), bytes.data(), bytes.size(), 0);
  } while (written < 0 && errno == EINTR);
  if (written > 0 && written < static_cast<ssize_t>(bytes.size())) {
    // Cut short (a file size limit): the old bytes go back, so the file is
    // never half old and half new.
    const auto done = static_cast<std::size_t>(written);
    [[maybe_unused]] const ssize_t restored = ::pwrite(fd.Get(), old.data(), std::min(done, oldLength), 0);
    if (done > oldLength) {
      [[maybe_unused]] const int cut = ::ftruncate(fd.Get(), static_cast<off_t>(oldLength));
    }
  }
  const bool saved = written == static_cast<ssize_t>(bytes.size()) &&
                     ::ftruncate(fd.Get(), static_cast<off_t>(bytes.size())) == 0 && ::fsync(fd.Get()) == 0;
  if (!saved && created) {
    // A file this save created and could not fill (a full disk) goes again,
    // unless the name has meanwhile been given to another.
    struct stat mine {
    }, named{};
    if (::fstat(fd.Get(), &mine) == 0 && ::lstat(name.c_str(), &named) == 0 && SameFile(mine, named)) {
      ::unlink(name.c_str());
    }
  }
  return fd.Close() && saved ? FileSaved::Written : FileSaved::Failed;
}

}  // namespace pc::host
