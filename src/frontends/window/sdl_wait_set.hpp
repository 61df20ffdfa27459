// What the display thread sleeps on beside its wake-up descriptor, on X:
// the server's connection, which another thread's present may keep out of
// the sleep for its while, and the devices' folders, whose changes are the
// only moment SDL needs to look for controllers plugged in or out.
#pragma once

#include <string>

namespace pc::sdl {

// The X connection as one descriptor for poll(), through an epoll set. Its
// readiness can be turned off and on from another thread while the display
// thread sleeps on it: a present made on the program's thread waits for the
// server's reply on the same connection, and that reply would otherwise wake
// the sleeping display thread for nothing. Turned on again, a connection
// with unread data wakes it at once.
class ConnectionWatch {
 public:
  explicit ConnectionWatch(int connectionFd);
  ~ConnectionWatch();
  ConnectionWatch(const ConnectionWatch&) = delete;
  ConnectionWatch& operator=(const ConnectionWatch&) = delete;

  // What to poll for the connection: the set, or the connection itself
  // where no set could be made (then nothing is ever kept out).
  int Fd() const { return set_ >= 0 ? set_ : connection_; }
  void Watch(bool on) const;

 private:
  int connection_;
  int set_;
};

// inotify on /dev and /dev/input (watched once it appears): a device node
// made or removed there is when controllers come and go, which SDL sees only
// when asked. Without it the caller looks now and then instead. (Another
// folder than /dev, for the tests.)
class PlugWatch {
 public:
  explicit PlugWatch(const std::string& devices = "/dev");
  ~PlugWatch();
  PlugWatch(const PlugWatch&) = delete;
  PlugWatch& operator=(const PlugWatch&) = delete;

  bool Works() const { return fd_ >= 0; }
  int Fd() const { return fd_; }
  // Reads what came; true when a device may have come or gone.
  bool Drain();

 private:
  void WatchInput();
  std::string inputPath_;
  int fd_ = -1;
  int input_ = -1;  // the watch on /dev/input, once it exists
};

}  // namespace pc::sdl
