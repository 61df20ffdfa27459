// zk-bench-startup: starts the game binary on the X display in $DISPLAY and
// measures, from the exec, when its window is mapped and when the window
// first shows anything but black (the splash's first frame on screen); after
// a while it ends the game and reports its peak resident memory.
//
//   zk-bench-startup [--runs N] [--hold SECONDS] GAME
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

double NowSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

void SleepSeconds(double s) {
  timespec ts{static_cast<time_t>(s),
              static_cast<long>((s - static_cast<double>(static_cast<time_t>(s))) * 1e9)};
  nanosleep(&ts, nullptr);
}

// The process a window belongs to, from its _NET_WM_PID, or 0.
long WindowPid(Display* display, Window window) {
  static const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
  Atom type = 0;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  long pid = 0;
  if (XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after,
                         &data) == Success &&
      data != nullptr) {
    if (format == 32 && items == 1) pid = static_cast<long>(*reinterpret_cast<unsigned long*>(data));
    XFree(data);
  }
  return pid;
}

// The mapped top-level window of that title, or 0; with a pid, only a
// window of that process.
Window FindWindow(Display* display, const char* title, long pid = 0) {
  Window root = DefaultRootWindow(display), parent = 0, *children = nullptr;
  unsigned count = 0;
  Window found = 0;
  if (XQueryTree(display, root, &root, &parent, &children, &count) == 0) return 0;
  for (unsigned i = 0; i < count && found == 0; ++i) {
    char* name = nullptr;
    XWindowAttributes attributes{};
    if (XFetchName(display, children[i], &name) != 0 && name != nullptr) {
      if (std::strcmp(name, title) == 0 && XGetWindowAttributes(display, children[i], &attributes) != 0 &&
          attributes.map_state == IsViewable && (pid == 0 || WindowPid(display, children[i]) == pid)) {
        found = children[i];
      }
      XFree(name);
    }
  }
  if (children != nullptr) XFree(children);
  return found;
}

// What the window shows: nothing lit; only the text cursor lit (the blank
// text screen before the splash hides the cursor, in its visible phase);
// or more (the splash's first characters).
enum class Seen { Black, CursorOnly, Content };

Seen Look(Display* display, Window window) {
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(display, window, &attributes) == 0) return Seen::Black;
  XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                            static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
  if (image == nullptr) return Seen::Black;
  // The cursor sits in the top left character cell: 1/80 of the width, 1/25 of the height.
  const int cellWidth = image->width / 80 + 1, cellHeight = image->height / 25 + 1;
  Seen seen = Seen::Black;
  for (int y = 0; y < image->height && seen != Seen::Content; y += 2) {
    for (int x = 0; x < image->width; x += 2) {
      // Text colours; a faint grey that the X server may show while the
      // window is being set up does not count.
      const unsigned long pixel = XGetPixel(image, x, y);
      if (((pixel >> 16) & 0xFF) < 0x40 && ((pixel >> 8) & 0xFF) < 0x40 && (pixel & 0xFF) < 0x40) continue;
      if (x < cellWidth && y < cellHeight) {
        seen = Seen::CursorOnly;
      } else {
        seen = Seen::Content;
        break;
      }
    }
  }
  XDestroyImage(image);
  return seen;
}

// Windows come and go while they are looked at; those errors are expected.
int IgnoreXError(Display*, XErrorEvent*) {
  return 0;
}

long PeakRssKb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return -1;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 3;
  double hold = 8;
  const char* game = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
      runs = std::atoi(argv[++i]);
    } else if (std::strcmp(argv[i], "--hold") == 0 && i + 1 < argc) {
      hold = std::atof(argv[++i]);
    } else {
      game = argv[i];
    }
  }
  if (game == nullptr) {
    std::fprintf(stderr, "usage: zk-bench-startup [--runs N] [--hold SECONDS] GAME\n");
    return 2;
  }
  // The game starts in a directory of its own, so its path must not be relative.
  char* resolved = realpath(game, nullptr);
  if (resolved == nullptr) {
    std::perror(game);
    return 2;
  }
  game = resolved;
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "zk-bench-startup: no X display (DISPLAY=%s)\n", std::getenv("DISPLAY"));
    return 2;
  }
  XSetErrorHandler(IgnoreXError);
  int status = 0;
  std::vector<double> mapped, firstContent, peakMb, cursorSeen;
  for (int run = 0; run < runs; ++run) {
    // The window of a game that has just ended may still be up.
    for (int i = 0; i < 2000 && FindWindow(display, "Zirkovan") != 0; ++i) SleepSeconds(0.005);
    // Without a window manager a new window shows whatever the screen held
    // where it opens until it first draws: make that black.
    XSetWindowBackground(display, DefaultRootWindow(display), BlackPixel(display, DefaultScreen(display)));
    XClearWindow(display, DefaultRootWindow(display));
    XSync(display, False);
    char dir[] = "/tmp/zk-bench-startup-XXXXXX";
    if (mkdtemp(dir) == nullptr) return 1;
    const double start = NowSeconds();
    const pid_t pid = fork();
    if (pid == 0) {
      if (chdir(dir) != 0) _exit(127);
      execl(game, game, static_cast<char*>(nullptr));
      _exit(127);
    }
    double mapAt = -1, cursorAt = -1, contentAt = -1;
    Window window = 0;
    while (NowSeconds() - start < hold && contentAt < 0) {
      if (window == 0) {
        window = FindWindow(display, "Zirkovan", pid);
        if (window != 0) mapAt = NowSeconds() - start;
      } else {
        const Seen seen = Look(display, window);
        const double at = NowSeconds() - start;
        if (seen == Seen::CursorOnly && cursorAt < 0) cursorAt = at;
        if (seen == Seen::Content) contentAt = at;
      }
      if (contentAt < 0) SleepSeconds(0.001);
    }
    const double rest = hold - (NowSeconds() - start);
    if (rest > 0) SleepSeconds(rest);
    const long peakKb = PeakRssKb(pid);
    kill(pid, SIGTERM);
    int waitStatus = 0;
    rusage usage{};
    wait4(pid, &waitStatus, 0, &usage);
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
    // maxrss also covers the children the game waited for (its renderer probe).
    std::printf(
        "run %d: window mapped %.3f s, cursor frame %.3f s (-1: blink phase off), splash content %.3f s "
        "after exec; peak RSS %.1f MB (VmHWM at %.0f s), %.1f MB with its child processes\n",
        run + 1, mapAt, cursorAt, contentAt, static_cast<double>(peakKb) / 1024.0, hold,
        static_cast<double>(usage.ru_maxrss) / 1024.0);
    if (mapAt < 0 || contentAt < 0) status = 1;
    mapped.push_back(mapAt);
    if (cursorAt >= 0) cursorSeen.push_back(cursorAt);
    firstContent.push_back(contentAt);
    peakMb.push_back(static_cast<double>(peakKb) / 1024.0);
  }
  // The splash opens with 700 timer units of black screen (233 to 234
  // ticks), so its first frame came about that long before its content.
  const double blackPause = 234 * 3276.0 / 1193182.0;
  std::printf(
      "start-up, median of %d: window mapped %.3f s; first frame (seen by its cursor in %zu runs) %.3f s; "
      "splash content %.3f s, so the splash's black first frame about %.3f s after exec; peak RSS %.1f MB\n",
      runs, Median(mapped), cursorSeen.size(), Median(cursorSeen), Median(firstContent),
      Median(firstContent) - blackPause, Median(peakMb));
  XCloseDisplay(display);
  return status;
}
