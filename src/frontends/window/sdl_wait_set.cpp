/*
 * Turns two event sources into descriptors a thread can sleep on. One nests the connection in an
 * epoll set whose event mask can be switched without touching the sleeper; the other queues
 * inotify changes until Drain() empties them and renews the input folder's watch.
 */
#include "frontends/window/sdl_wait_set.hpp"

#include <sys/epoll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

namespace pc::sdl {

ConnectionWatch::ConnectionWatch(int connectionFd)
    : connection_(connectionFd), set_(epoll_create1(EPOLL_CLOEXEC)) {
  epoll_event watch{};
  watch.events = EPOLLIN;
  watch.data.fd = connection_;
  // A set without the connection would never become readable, so it is dropped and Fd() falls back
  // to the connection.
  if (set_ >= 0 && epoll_ctl(set_, EPOLL_CTL_ADD, connection_, &watch) != 0) {
    close(set_);
    set_ = -1;
  }
}

ConnectionWatch::~ConnectionWatch() {
  if (set_ >= 0) close(set_);
}

void ConnectionWatch::Watch(bool on) const {
  if (set_ < 0) return;
  // No events at all: the kernel then leaves the set's sleepers alone.
  epoll_event watch{};
  watch.events = on ? EPOLLIN : 0U;
  watch.data.fd = connection_;
  epoll_ctl(set_, EPOLL_CTL_MOD, connection_, &watch);
}

namespace {
constexpr std::uint32_t kDeviceChanges = IN_CREATE | IN_DELETE | IN_ATTRIB | IN_MOVED_TO | IN_MOVED_FROM;
}

PlugWatch::PlugWatch(const std::string& devices)
    : inputPath_(devices + "/input"), fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
  if (fd_ < 0) return;
  // /dev itself: hidraw nodes, which SDL's HID drivers open, and the input
  // folder's own arrival where it does not exist yet.
  if (inotify_add_watch(fd_, devices.c_str(), IN_CREATE | IN_DELETE | IN_MOVED_TO | IN_MOVED_FROM) < 0) {
    close(fd_);
    fd_ = -1;
    return;
  }
  WatchInput();
}

PlugWatch::~PlugWatch() {
  if (fd_ >= 0) close(fd_);
}

void PlugWatch::WatchInput() {
  // Stays -1 while the folder is missing, so a later Drain() tries again.
  if (input_ < 0) input_ = inotify_add_watch(fd_, inputPath_.c_str(), kDeviceChanges | IN_ONLYDIR);
}

bool PlugWatch::Drain() {
  if (fd_ < 0) return false;
  bool any = false;
  alignas(inotify_event) char buffer[4096];
  for (;;) {
    const ssize_t n = read(fd_, buffer, sizeof buffer);
    // The descriptor is non-blocking: an emptied queue gives -1, which ends the loop.
    if (n <= 0) break;
    any = true;
    for (ssize_t at = 0; at < n;) {
      inotify_event event;
      std::memcpy(&event, buffer + at, sizeof event);
      if (event.wd == input_ && (event.mask & IN_IGNORED) != 0) input_ = -1;  // the folder went
      // Records vary in length: a 16-byte header with len 16 advances 32.
      at += static_cast<ssize_t>(sizeof event + event.len);
    }
  }
  // After the loop, so a folder removed and remade within one batch is watched again.
  if (any) WatchInput();
  return any;
}

}  // namespace pc::sdl
