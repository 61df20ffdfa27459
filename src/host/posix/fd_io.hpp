// Whole reads and writes on a file descriptor, riding over interrupted and
// partial calls. Only async-signal-safe calls: a signal handler may write
// with it.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>

namespace pc::host {

// Writes all `count` bytes at the file's position; false when a call fails.
inline bool WriteFully(int fd, const void* bytes, std::size_t count) {
  const auto* at = static_cast<const std::uint8_t*>(bytes);
  while (count > 0) {
    const ssize_t n = ::write(fd, at, count);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    at += n;
    count -= static_cast<std::size_t>(n);
  }
  return true;
}

// Reads up to `count` bytes from `offset` on; the number read, fewer at the
// end of the file or on an error.
inline std::size_t ReadFullyAt(int fd, void* bytes, std::size_t count, off_t offset) {
  auto* at = static_cast<std::uint8_t*>(bytes);
  std::size_t done = 0;
  while (done < count) {
    const ssize_t n = ::pread(fd, at + done, count - done, offset + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

}  // namespace pc::host
