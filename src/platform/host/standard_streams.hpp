// Standard input, output and error as the front ends expect them. Header
// only, like the rest of the host helpers, so every front end can call it
// first thing in its start.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace pc::host {

// Opens descriptors 0, 1 and 2 on /dev/null where they are closed. Run before
// any pipe, socket or file is made: a closed standard input would otherwise be
// given to the first of them, and the program would read its own wake-ups as
// keys. A standard input opened here reads as ended at once.
inline void EnsureStandardDescriptors() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    const int opened = open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    if (opened >= 0 && opened != fd) {
      dup2(opened, fd);
      close(opened);
    }
  }
}

}  // namespace pc::host
