// Bounded reads of regular files.
#include "host/bounded_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "host/posix/fd_io.hpp"

namespace pc::host {

FileRead ReadRegularFile(const std::filesystem::path& path, std::size_t maxBytes, std::string& text) {
  text.clear();
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT || errno == ENOTDIR ? FileRead::Missing : FileRead::Failed;
  struct stat st {};
  FileRead result = FileRead::Read;
  if (::fstat(fd, &st) != 0) {
    result = FileRead::Failed;
  } else if (!S_ISREG(st.st_mode)) {
    result = FileRead::NotRegular;
  } else {
    // The size fstat gives is only a first guess: the file may grow while
    // it is read, so the read itself is what is bounded.
    const auto size = static_cast<std::size_t>(st.st_size);
    text.resize(std::min(size, maxBytes) + 1);
    std::size_t done = 0;
    errno = 0;
    for (;;) {
      done += ReadFullyAt(fd, text.data() + done, text.size() - done, static_cast<off_t>(done));
      if (done < text.size() || text.size() > maxBytes) break;  // the end, or one byte too many
      text.resize(std::min(maxBytes + 1, text.size() * 2));
    }
    if (errno != 0) {
      result = FileRead::Failed;
    } else if (done > maxBytes) {
      result = FileRead::TooLarge;
    }
    text.resize(std::min(done, maxBytes));
  }
  const int kept = errno;
  ::close(fd);
  errno = kept;
  if (result == FileRead::NotRegular || result == FileRead::Failed) text.clear();
  return result;
}

}  // namespace pc::host
