// A program on a pseudo-terminal of a known size in cells and pixels, with no
// display; everything it writes is collected for the model terminal.
#pragma once

#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include "process.hpp"

namespace e2e {

struct PtySize {
  int columns, rows, cellWidth, cellHeight;
};

class PtyGame {
 public:
  PtyGame(const std::vector<std::string>& argv, const std::string& dir, PtySize cells) {
    winsize size{};
    size.ws_col = static_cast<unsigned short>(cells.columns);
    size.ws_row = static_cast<unsigned short>(cells.rows);
    size.ws_xpixel = static_cast<unsigned short>(cells.columns * cells.cellWidth);
    size.ws_ypixel = static_cast<unsigned short>(cells.rows * cells.cellHeight);
    pid_ = forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ == 0) {
      if (chdir(dir.c_str()) != 0) _exit(126);
      unsetenv("DISPLAY");
      unsetenv("WAYLAND_DISPLAY");
      setenv("COLORTERM", "truecolor", 1);
      std::vector<char*> args;
      for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
      args.push_back(nullptr);
      execv(args[0], args.data());
      _exit(127);
    }
  }
  ~PtyGame() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
  }
  PtyGame(const PtyGame&) = delete;
  PtyGame& operator=(const PtyGame&) = delete;

  bool Started() const { return pid_ > 0; }
  void Type(const std::string& keys) const {
    [[maybe_unused]] auto n = write(master_, keys.data(), keys.size());
  }
  // Reads until nothing more comes for quiet (or until timeout, or the end).
  void ReadUntilQuiet(Clock::duration quiet, Clock::duration timeout) {
    const auto until = Clock::now() + timeout;
    while (Clock::now() < until) {
      pollfd fd{master_, POLLIN, 0};
      if (poll(&fd, 1,
               static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(quiet).count())) <= 0)
        return;
      char buffer[65536];
      const ssize_t n = read(master_, buffer, sizeof buffer);
      if (n <= 0) return;
      output_.append(buffer, static_cast<std::size_t>(n));
    }
  }
  // Reads everything that comes for the whole of duration.
  void ReadFor(Clock::duration duration) {
    const auto until = Clock::now() + duration;
    while (Clock::now() < until) ReadUntilQuiet(until - Clock::now(), until - Clock::now());
  }
  // The terminal made another size (the program gets SIGWINCH).
  void Resize(PtySize cells) const {
    winsize size{};
    size.ws_col = static_cast<unsigned short>(cells.columns);
    size.ws_row = static_cast<unsigned short>(cells.rows);
    size.ws_xpixel = static_cast<unsigned short>(cells.columns * cells.cellWidth);
    size.ws_ypixel = static_cast<unsigned short>(cells.rows * cells.cellHeight);
    ioctl(master_, TIOCSWINSZ, &size);
  }
  const std::string& Output() const { return output_; }
  void Signal(int signal) const { kill(pid_, signal); }
  // The terminal's modes as the program left them (a pty's two sides share them).
  termios Mode() const {
    termios mode{};
    tcgetattr(master_, &mode);
    return mode;
  }
  // The most memory the program held at once, once it has ended.
  long PeakKilobytes() const { return peakKilobytes_; }
  // Types bytes as fast as the terminal takes them for a while, reading
  // what the program writes meanwhile; the bytes typed.
  std::size_t Flood(char byte, Clock::duration during) {
    const std::string chunk(65536, byte);
    std::size_t typed = 0;
    const auto until = Clock::now() + during;
    while (Clock::now() < until) {
      pollfd fds{master_, POLLIN | POLLOUT, 0};
      if (poll(&fds, 1, 10) <= 0) continue;
      if ((fds.revents & POLLIN) != 0) {
        char buffer[65536];
        if (read(master_, buffer, sizeof buffer) <= 0) break;
      }
      if ((fds.revents & POLLOUT) != 0) {
        const ssize_t n = write(master_, chunk.data(), chunk.size());
        if (n > 0) typed += static_cast<std::size_t>(n);
      }
    }
    return typed;
  }
  // Ends the program with SIGTERM and returns its exit status.
  int End() {
    kill(pid_, SIGTERM);
    return Wait();
  }
  // Reads everything the program writes until it ends by itself; its exit status.
  int Wait(Clock::duration timeout = 5s) {
    ReadUntilQuiet(timeout, timeout);
    int status = 0;
    rusage usage{};
    wait4(pid_, &status, 0, &usage);
    peakKilobytes_ = usage.ru_maxrss;
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

 private:
  pid_t pid_ = -1;
  int master_ = -1;
  std::string output_;
  long peakKilobytes_ = 0;
};

}  // namespace e2e
