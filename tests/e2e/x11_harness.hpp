// End-to-end test harness for the window: a private X server (Xvfb) per
// test, the window found by its title, keys typed with xdotool, screenshots
// of the real window (xwd) as RGB pixels, the window closed the way a window
// manager closes it, and the comparison of a screenshot with the picture the
// headless machine renders. Child processes come from process.hpp.
//
// Header only; a test links X11 (for CloseWindow) and nothing else.
#pragma once

#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/render.hpp"
#include "process.hpp"

namespace e2e {

// ------------------------------------------------------------------ Xvfb

// A private X server on a display number it picks itself (-displayfd), so
// tests can run side by side; 24-bit, larger than the window. Stopped on
// destruction.
class Xvfb {
 public:
  static std::string MissingTools() { return MissingPrograms({"Xvfb", "xdotool", "xwd"}); }

  // extra: more of Xvfb's options ("-extension", "MIT-SHM" leaves one out).
  explicit Xvfb(int width = 1600, int height = 1200, const std::vector<std::string>& extra = {}) {
    int fds[2];
    if (pipe(fds) != 0) return;
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    const std::string fd = std::to_string(fds[1]);
    const std::string xvfb = FindProgram("Xvfb").value_or("/usr/bin/Xvfb");
    std::vector<const char*> argv = {"Xvfb",         "-displayfd", fd.c_str(), "-screen", "0",
                                     screen.c_str(), "-nolisten",  "tcp",      "-noreset"};
    for (const std::string& option : extra) argv.push_back(option.c_str());
    argv.push_back(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
      close(fds[0]);
      const int null = open("/dev/null", O_RDWR);
      dup2(null, STDIN_FILENO);
      dup2(null, STDOUT_FILENO);
      dup2(null, STDERR_FILENO);
      execv(xvfb.c_str(), const_cast<char* const*>(argv.data()));
      _exit(127);
    }
    close(fds[1]);
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    const auto until = Clock::now() + 10s;
    while (Clock::now() < until && number.find('\n') == std::string::npos) {
      if (poll(&p, 1, 100) <= 0) continue;
      char c;
      if (read(fds[0], &c, 1) != 1) break;
      number += c;
    }
    close(fds[0]);
    if (const std::size_t end = number.find('\n'); end != std::string::npos) {
      display_ = ':';
      display_.append(number, 0, end);
    }
  }
  ~Xvfb() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      int status;
      for (int i = 0; i < 200 && waitpid(pid_, &status, WNOHANG) == 0; ++i) std::this_thread::sleep_for(10ms);
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
    }
  }
  Xvfb(const Xvfb&) = delete;
  Xvfb& operator=(const Xvfb&) = delete;

  bool Running() const { return !display_.empty(); }
  const std::string& Display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

// ---------------------------------------------------------------- windows

using WindowId = unsigned long;

// The first visible window whose property (xdotool search's "--name" or
// "--class") is exactly value, waiting for it to appear.
inline std::optional<WindowId> SearchWindow(const std::string& display, const char* property,
                                            const std::string& value, Clock::duration timeout) {
  const auto until = Clock::now() + timeout;
  do {
    const CommandResult r =
        RunCommand({"xdotool", "search", "--onlyvisible", property, "^" + value + "$"}, display);
    if (r.exitCode == 0 && !r.output.empty()) return std::stoul(r.output);
    std::this_thread::sleep_for(50ms);
  } while (Clock::now() < until);
  return std::nullopt;
}

// The first window whose title is exactly title, waiting for it to appear.
inline std::optional<WindowId> FindWindow(const std::string& display, const std::string& title,
                                          Clock::duration timeout = 10s) {
  return SearchWindow(display, "--name", title, timeout);
}

// The first visible window of the class (WM_CLASS), waiting for it to appear.
inline std::optional<WindowId> FindWindowByClass(const std::string& display, const std::string& windowClass,
                                                 Clock::duration timeout = 10s) {
  return SearchWindow(display, "--class", windowClass, timeout);
}

inline std::optional<std::string> WindowTitle(const std::string& display, WindowId id) {
  const CommandResult r = RunCommand({"xdotool", "getwindowname", std::to_string(id)}, display);
  if (r.exitCode != 0) return std::nullopt;
  std::string title = r.output;
  while (!title.empty() && (title.back() == '\n' || title.back() == '\r')) title.pop_back();
  return title;
}

struct Size {
  int width = 0, height = 0;
};

// Keys by xdotool's names ("Return", "KP_Up", "ctrl+c"), 4 ms apart: any
// closer and the X back end takes a second press for a repeat.
inline bool SendKeys(const std::string& display, const std::vector<std::string>& keys) {
  std::vector<std::string> argv = {"xdotool", "key", "--delay", "4"};
  argv.insert(argv.end(), keys.begin(), keys.end());
  return RunCommand(argv, display).exitCode == 0;
}

inline bool ResizeWindow(const std::string& display, WindowId id, int width, int height) {
  return RunCommand(
             {"xdotool", "windowsize", std::to_string(id), std::to_string(width), std::to_string(height)},
             display)
             .exitCode == 0;
}

// Asks the window to close as a window manager does (WM_DELETE_WINDOW).
inline bool CloseWindow(const std::string& display, WindowId id) {
  ::Display* d = XOpenDisplay(display.c_str());
  if (d == nullptr) return false;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = id;
  event.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  const Status sent = XSendEvent(d, id, False, NoEventMask, &event);
  XFlush(d);
  XCloseDisplay(d);
  return sent != 0;
}

// Whether a window manager runs on the display (it announces itself on the
// root window), waiting for it to start.
inline bool WaitForWindowManager(const std::string& display, Clock::duration timeout = 10s) {
  ::Display* d = XOpenDisplay(display.c_str());
  if (d == nullptr) return false;
  const Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False);
  const auto until = Clock::now() + timeout;
  bool found = false;
  while (!found && Clock::now() < until) {
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, DefaultRootWindow(d), check, 0, 1, False, AnyPropertyType, &type, &format,
                           &count, &after, &data) == Success) {
      found = count > 0;
      if (data) XFree(data);
    }
    if (!found) std::this_thread::sleep_for(50ms);
  }
  XCloseDisplay(d);
  return found;
}

// A window manager on the display, for what only works with one (fullscreen);
// without one, windows keep the size and place they ask for.
class WindowManager {
 public:
  static std::string MissingTools() { return MissingPrograms({"openbox"}); }
  explicit WindowManager(const std::string& display) {
    ProcessOptions options;
    options.argv = {FindProgram("openbox").value_or("openbox"), "--sm-disable"};
    options.setEnv = {{"DISPLAY", display}};
    process_ = std::make_unique<Process>(options);
    running_ = WaitForWindowManager(display);
  }
  bool Running() const { return running_; }

 private:
  std::unique_ptr<Process> process_;
  bool running_ = false;
};

// -------------------------------------------------------------- screenshots

struct RgbImage {
  int width = 0, height = 0;
  std::vector<std::uint32_t> pixels;  // 0x00RRGGBB
  std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

namespace detail {
inline std::uint32_t Big32(const unsigned char* p) {
  return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}
inline int MaskShift(std::uint32_t mask) {
  int shift = 0;
  while (mask != 0 && (mask & 1) == 0) {
    mask >>= 1;
    ++shift;
  }
  return shift;
}
}  // namespace detail

// Parses an XWD dump of a 24/32-bit TrueColor window.
inline std::optional<RgbImage> ParseXwd(const std::string& data) {
  const auto* b = reinterpret_cast<const unsigned char*>(data.data());
  if (data.size() < 100) return std::nullopt;
  auto field = [&](int i) { return detail::Big32(b + 4 * i); };
  const std::uint32_t headerSize = field(0), format = field(2), width = field(4), height = field(5);
  const std::uint32_t byteOrder = field(7), bitsPerPixel = field(11), bytesPerLine = field(12);
  const std::uint32_t redMask = field(14), greenMask = field(15), blueMask = field(16), colours = field(19);
  if (format != 2 || bitsPerPixel != 32) return std::nullopt;
  const std::size_t offset = headerSize + static_cast<std::size_t>(colours) * 12;
  if (data.size() < offset + static_cast<std::size_t>(bytesPerLine) * height) return std::nullopt;
  RgbImage image;
  image.width = static_cast<int>(width);
  image.height = static_cast<int>(height);
  image.pixels.resize(static_cast<std::size_t>(width) * height);
  for (std::uint32_t y = 0; y < height; ++y) {
    const unsigned char* row = b + offset + static_cast<std::size_t>(y) * bytesPerLine;
    for (std::uint32_t x = 0; x < width; ++x) {
      const unsigned char* p = row + 4 * x;
      const std::uint32_t v =
          byteOrder == 0
              ? (std::uint32_t{p[3]} << 24 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[1]} << 8 | p[0])
              : detail::Big32(p);
      const std::uint32_t r = (v & redMask) >> detail::MaskShift(redMask);
      const std::uint32_t g = (v & greenMask) >> detail::MaskShift(greenMask);
      const std::uint32_t bl = (v & blueMask) >> detail::MaskShift(blueMask);
      image.pixels[static_cast<std::size_t>(y) * width + x] = r << 16 | g << 8 | bl;
    }
  }
  return image;
}

inline std::optional<RgbImage> Screenshot(const std::string& display, WindowId id) {
  const CommandResult r = RunCommand({"xwd", "-silent", "-id", std::to_string(id)}, display);
  if (r.exitCode != 0) return std::nullopt;
  return ParseXwd(r.output);
}

// ---------------------------------------------------------------- comparing

// Compares a screenshot with a picture shown at a whole scale, placed at
// (left, top), everything around it black. Empty when they match; otherwise
// where they first differ.
inline std::string CompareAtWholeScale(const RgbImage& shot, const pc::Picture& picture, int scale, int left,
                                       int top) {
  auto hex = [](std::uint32_t v) {
    char s[16];
    std::snprintf(s, sizeof s, "%06X", v);
    return std::string(s);
  };
  for (int y = 0; y < shot.height; ++y) {
    for (int x = 0; x < shot.width; ++x) {
      const int px = (x - left) >= 0 ? (x - left) / scale : -1;
      const int py = (y - top) >= 0 ? (y - top) / scale : -1;
      const bool inside = px >= 0 && py >= 0 && px < picture.width && py < picture.height;
      const std::uint32_t want =
          inside ? picture.pixels[static_cast<std::size_t>(py) * picture.width + px] & 0xFFFFFF : 0;
      if (shot.At(x, y) != want) {
        return "window pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") is " +
               hex(shot.At(x, y)) + ", expected " + hex(want) +
               (inside ? " from picture pixel (" + std::to_string(px) + ", " + std::to_string(py) + ")"
                       : " (border)");
      }
    }
  }
  return {};
}

// Takes screenshots until one satisfies the check (the window may still be
// catching up with the program), returning the check's last complaint.
template <typename Check>
std::string WaitForScreenshot(const std::string& display, WindowId id, Check check,
                              Clock::duration timeout = 5s) {
  const auto until = Clock::now() + timeout;
  std::string complaint = "no screenshot could be taken";
  do {
    if (auto shot = Screenshot(display, id)) {
      complaint = check(*shot);
      if (complaint.empty()) return {};
    }
    std::this_thread::sleep_for(50ms);
  } while (Clock::now() < until);
  return complaint;
}

}  // namespace e2e
