// Descriptors 0, 1 and 2 open before anything else is: a pipe, socket or
// file made while one of them is closed would be given its number, and
// whatever writes to standard error (SDL, a library's warning) would write
// into it, an X connection say.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace pc::host {

// Opens /dev/null on each of the three that is closed.
inline void OpenStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // open gives the lowest free number, which is this one.
    const int null = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (null >= 0 && null != fd) close(null);
  }
}

}  // namespace pc::host
