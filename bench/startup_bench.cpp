// zk-bench-startup: the game's start-up, key-to-screen and memory beside the
// floor, a bare SDL2 program (zk-bench-floor), in one run on the X display in
// $DISPLAY.
//
//  1. Start-up: the two programs started in turn (the order swapped every
//     round), each start measured from just before its fork to the moment
//     the X server receives its MapWindow (window mapped) and its first image
//     request after that (first present).
//  2. Key to screen: an XTest press of Down (in the game's main menu) to the
//     program's first image request after it, which is when the changed
//     pixels are written into the window.
//  3. Memory: peak RSS (VmHWM, sampled every 20 ms, and wait4's maxrss, which
//     includes the children it waited for) over a start, a game and its end,
//     and "konec"; the floor is held as long and then closed.
//
// The X server's view of every client's requests comes from its RECORD
// extension: no polling of pixels, no race with the window's first drawing.
//
//   zk-bench-startup [--starts N] [--presses N] GAME FLOOR
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/record.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <getopt.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

double Now() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

void Sleep(double seconds) {
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

// ------------------------------------------------------------ what the X server saw

enum class Request { Map, Image };

struct Seen {
  double at;
  Request request;
  XID client;
  std::uint32_t window;  // of a MapWindow
};

// Records every client's MapWindow, PutImage and MIT-SHM PutImage on a
// connection of its own, stamped when they reach this process.
class Recorder {
 public:
  bool Start() {
    control_ = XOpenDisplay(nullptr);
    data_ = XOpenDisplay(nullptr);
    int major = 0, event = 0, error = 0;
    if (control_ == nullptr || data_ == nullptr ||
        !XQueryExtension(control_, "MIT-SHM", &shmMajor_, &event, &error) ||
        !XRecordQueryVersion(control_, &major, &error)) {
      return false;
    }
    XRecordRange* ranges[3] = {XRecordAllocRange(), XRecordAllocRange(), XRecordAllocRange()};
    ranges[0]->core_requests = {X_MapWindow, X_MapWindow};
    ranges[1]->core_requests = {X_PutImage, X_PutImage};
    ranges[2]->ext_requests.ext_major = {static_cast<unsigned char>(shmMajor_),
                                         static_cast<unsigned char>(shmMajor_)};
    ranges[2]->ext_requests.ext_minor = {0, 255};
    XRecordClientSpec clients = XRecordAllClients;
    context_ = XRecordCreateContext(control_, 0, &clients, 1, ranges, 3);
    for (XRecordRange* r : ranges) XFree(r);
    if (context_ == 0) return false;
    XSync(control_, False);
    thread_ = std::thread([this] {
      XRecordEnableContext(data_, context_, &Recorder::Intercept, reinterpret_cast<XPointer>(this));
    });
    return true;
  }

  void Stop() {
    if (context_ != 0) {
      XRecordDisableContext(control_, context_);
      XSync(control_, False);
    }
    if (thread_.joinable()) thread_.join();
    if (context_ != 0) XRecordFreeContext(control_, context_);
    if (data_ != nullptr) XCloseDisplay(data_);
    if (control_ != nullptr) XCloseDisplay(control_);
  }

  void Clear() {
    std::lock_guard lock(mutex_);
    seen_.clear();
  }

  // The first request that matches, waiting up to timeout seconds.
  template <typename Match>
  std::optional<Seen> WaitFor(Match match, double timeout) {
    std::unique_lock lock(mutex_);
    std::optional<Seen> found;
    changed_.wait_for(lock, std::chrono::duration<double>(timeout), [&] {
      for (const Seen& s : seen_) {
        if (match(s)) {
          found = s;
          return true;
        }
      }
      return false;
    });
    return found;
  }

 private:
  static void Intercept(XPointer self, XRecordInterceptData* d) {
    auto* r = reinterpret_cast<Recorder*>(self);
    const double at = Now();
    if (d->category == XRecordFromClient && d->data_len >= 2) {
      const unsigned char* bytes = d->data;
      Seen s{at, Request::Image, d->id_base, 0};
      bool keep = true;
      if (bytes[0] == X_MapWindow) {
        s.request = Request::Map;
        std::memcpy(&s.window, bytes + 4, 4);
      } else if (bytes[0] == r->shmMajor_) {
        keep = bytes[1] == 3;  // X_ShmPutImage
      }
      if (keep) {
        {
          std::lock_guard lock(r->mutex_);
          r->seen_.push_back(s);
        }
        r->changed_.notify_all();
      }
    }
    XRecordFreeData(d);
  }

  Display* control_ = nullptr;
  Display* data_ = nullptr;
  XRecordContext context_ = 0;
  int shmMajor_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Seen> seen_;
};

// ------------------------------------------------------------ the programs

struct Program {
  const char* name;
  std::string path;
  bool isGame;
  std::vector<std::string> args;
};

struct Started {
  pid_t pid = -1;
  double at = 0;
  std::string dir;
};

Started Launch(const Program& program) {
  Started s;
  char dir[] = "/tmp/zk-bench-startup-XXXXXX";
  if (mkdtemp(dir) == nullptr) return s;
  s.dir = dir;
  s.at = Now();
  s.pid = fork();
  if (s.pid == 0) {
    const int null = open("/dev/null", O_RDWR);
    dup2(null, STDIN_FILENO);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    if (chdir(dir) != 0) _exit(127);
    std::vector<char*> argv{const_cast<char*>(program.path.c_str())};
    for (const std::string& a : program.args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  return s;
}

struct Ended {
  int status = -1;      // exit status, 128 + signal, -1: killed after waiting
  double maxRssMb = 0;  // wait4's, with the children it waited for
};

Ended Finish(Started& s, bool terminate, double wait) {
  Ended e;
  if (s.pid <= 0) return e;
  if (terminate) kill(s.pid, SIGTERM);
  int status = 0;
  rusage usage{};
  const double until = Now() + wait;
  pid_t r = 0;
  while ((r = wait4(s.pid, &status, WNOHANG, &usage)) == 0 && Now() < until) Sleep(0.005);
  if (r == 0) {
    kill(s.pid, SIGKILL);
    wait4(s.pid, &status, 0, &usage);
  } else {
    e.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  e.maxRssMb = static_cast<double>(usage.ru_maxrss) / 1024.0;
  std::error_code ignored;
  std::filesystem::remove_all(s.dir, ignored);
  s.pid = -1;
  return e;
}

double PeakRssMb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmHWM:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
  }
  return -1;
}

// ------------------------------------------------------------ figures

struct Figures {
  std::vector<double> samples;
  double Median() const { return Quantile(0.5); }
  double P90() const { return Quantile(0.9); }
  // Median as the mean of the two middle samples; other quantiles by nearest rank.
  double Quantile(double q) const {
    if (samples.empty()) return NAN;
    std::vector<double> v = samples;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    if (q == 0.5) return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    return v[static_cast<std::size_t>(std::ceil(q * static_cast<double>(n))) - 1];
  }
};

void PrintBeside(const char* what, const Figures& game, const Figures& floor, const char* unit, double scale,
                 double goal) {
  const double ratio = game.Median() / floor.Median();
  std::printf(
      "%-26s game: n=%zu median %7.2f p90 %7.2f %s | floor: n=%zu median %7.2f p90 %7.2f %s | "
      "ratio of medians %.2f (goal <= %.1f: %s)\n",
      what, game.samples.size(), game.Median() * scale, game.P90() * scale, unit, floor.samples.size(),
      floor.Median() * scale, floor.P90() * scale, unit, ratio, goal, ratio <= goal ? "met" : "MISSED");
}

// ------------------------------------------------------------ the X side

class Keyboard {
 public:
  explicit Keyboard(Display* display) : display_(display) {}
  void Press(KeySym sym) {
    const KeyCode code = XKeysymToKeycode(display_, sym);
    XTestFakeKeyEvent(display_, code, True, 0);
    XFlush(display_);
  }
  void Release(KeySym sym) {
    const KeyCode code = XKeysymToKeycode(display_, sym);
    XTestFakeKeyEvent(display_, code, False, 0);
    XFlush(display_);
  }
  // Apart by a few milliseconds: SDL's X back end takes a release and a press
  // closer than that for a key held down and repeating.
  void Tap(KeySym sym) {
    Press(sym);
    Sleep(0.01);
    Release(sym);
    XSync(display_, False);
    Sleep(0.01);
  }
  void Focus(Window window) {
    XSetInputFocus(display_, window, RevertToPointerRoot, CurrentTime);
    XSync(display_, False);
  }

 private:
  Display* display_;
};

int IgnoreXError(Display*, XErrorEvent*) {
  return 0;
}

struct Map {
  double at;
  XID client;
  Window window;
};

// The program's window, mapped after the start.
std::optional<Map> WaitForMap(Recorder& recorder, const Started& s, double timeout) {
  auto map = recorder.WaitFor(
      [&](const Seen& seen) { return seen.request == Request::Map && seen.at >= s.at; }, timeout);
  if (!map) return std::nullopt;
  return Map{map->at, map->client, map->window};
}

// The game: past the splash (a key hurries it) to its main menu, faded in.
void ReachMenu(Keyboard& keys, const Map& map) {
  Sleep(1.0);
  keys.Focus(map.window);
  keys.Tap(XK_space);
  Sleep(4.0);
}

}  // namespace

int main(int argc, char** argv) {
  int starts = 15, presses = 30;
  static const option options[] = {{"starts", required_argument, nullptr, 's'},
                                   {"presses", required_argument, nullptr, 'p'},
                                   {nullptr, 0, nullptr, 0}};
  for (int c; (c = getopt_long(argc, argv, "s:p:", options, nullptr)) != -1;) {
    if (c == 's') {
      starts = std::max(1, std::atoi(optarg));
    } else if (c == 'p') {
      presses = std::max(1, std::atoi(optarg));
    } else {
      return 2;
    }
  }
  if (argc - optind != 2) {
    std::fprintf(stderr, "usage: zk-bench-startup [--starts N] [--presses N] GAME FLOOR\n");
    return 2;
  }
  std::error_code error;
  const Program game{"game", std::filesystem::canonical(argv[optind], error).string(), true, {}};
  Program floor{"floor", std::filesystem::canonical(argv[optind + 1], error).string(), false, {}};
  if (error) {
    std::fprintf(stderr, "zk-bench-startup: %s\n", error.message().c_str());
    return 2;
  }
  if (!XInitThreads()) return 2;
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "zk-bench-startup: no X display (DISPLAY=%s)\n", std::getenv("DISPLAY"));
    return 2;
  }
  XSetErrorHandler(IgnoreXError);
  int event = 0, errorBase = 0, major = 0, minor = 0;
  if (!XTestQueryExtension(display, &event, &errorBase, &major, &minor)) {
    std::fprintf(stderr, "zk-bench-startup: the X server has no XTEST\n");
    return 2;
  }
  Recorder recorder;
  if (!recorder.Start()) {
    std::fprintf(stderr, "zk-bench-startup: the X server has no RECORD or MIT-SHM\n");
    return 2;
  }
  Keyboard keys(display);
  int status = 0;

  // The floor opens a window of the size the game opens on this screen; a
  // start of each, not counted, also brings both from the disk.
  {
    Started s = Launch(game);
    const auto map = WaitForMap(recorder, s, 10);
    XWindowAttributes attributes{};
    if (!map || XGetWindowAttributes(display, map->window, &attributes) == 0) {
      std::fprintf(stderr, "zk-bench-startup: the game opened no window\n");
      return 1;
    }
    Finish(s, true, 5);
    floor.args = {std::to_string(attributes.width), std::to_string(attributes.height)};
    std::printf("window %d x %d for both\n", attributes.width, attributes.height);
    s = Launch(floor);
    WaitForMap(recorder, s, 10);
    Finish(s, true, 5);
  }

  // 1. Start-up.
  Figures mapped[2], presented[2];
  for (int round = 0; round < starts; ++round) {
    for (int turn = 0; turn < 2; ++turn) {
      const int which = (turn + round) % 2;
      const Program& program = which == 0 ? game : floor;
      recorder.Clear();
      Started s = Launch(program);
      const auto map = WaitForMap(recorder, s, 10);
      std::optional<Seen> image;
      if (map) {
        image = recorder.WaitFor(
            [&](const Seen& seen) {
              return seen.request == Request::Image && seen.client == map->client && seen.at >= map->at;
            },
            5);
      }
      if (map && image) {
        mapped[which].samples.push_back(map->at - s.at);
        presented[which].samples.push_back(image->at - s.at);
      } else {
        std::printf("start %d of the %s: %s\n", round + 1, program.name,
                    map ? "no present after the map" : "no window mapped");
        status = 1;
      }
      Finish(s, true, 5);
      Sleep(0.1);
    }
  }
  std::printf("start-up, %d starts each, interleaved:\n", starts);
  PrintBeside("  exec to window mapped", mapped[0], mapped[1], "ms", 1000, 1.2);
  PrintBeside("  exec to first present", presented[0], presented[1], "ms", 1000, 1.2);

  // 2. Key to screen; the floor also as it presents only the bar.
  Program floorRects = floor;
  floorRects.name = "floor presenting the bar alone";
  floorRects.args.emplace_back("--rects");
  Figures reaction[3];
  for (int which = 0; which < 3; ++which) {
    const Program& program = which == 0 ? game : which == 1 ? floor : floorRects;
    recorder.Clear();
    Started s = Launch(program);
    const auto map = WaitForMap(recorder, s, 10);
    if (!map) {
      std::printf("key to screen: no window of the %s\n", program.name);
      status = 1;
      Finish(s, true, 5);
      continue;
    }
    if (program.isGame) {
      ReachMenu(keys, *map);
    } else {
      Sleep(0.5);
      keys.Focus(map->window);
    }
    for (int i = 0; i < presses; ++i) {
      recorder.Clear();
      const double at = Now();
      keys.Press(XK_Down);
      const auto image = recorder.WaitFor(
          [&](const Seen& seen) {
            return seen.request == Request::Image && seen.client == map->client && seen.at >= at;
          },
          2);
      keys.Release(XK_Down);
      if (image) {
        reaction[which].samples.push_back(image->at - at);
      } else {
        std::printf("key to screen: press %d of the %s changed nothing\n", i + 1, program.name);
        status = 1;
      }
      Sleep(0.25);
    }
    Finish(s, true, 5);
  }
  std::printf("key to screen, Down in the main menu to the first changed pixels:\n");
  PrintBeside("  press to screen", reaction[0], reaction[1], "ms", 1000, 1.1);
  PrintBeside("  the floor presenting less", reaction[0], reaction[2], "ms", 1000, 1.1);

  // 3. Memory over a start, a game and quit.
  Figures peak[2], withChildren[2];
  for (int which = 0; which < 2; ++which) {
    const Program& program = which == 0 ? game : floor;
    recorder.Clear();
    Started s = Launch(program);
    double hwm = 0;
    std::atomic<bool> sampling{true};
    std::thread sampler([&, pid = s.pid] {
      while (sampling) {
        hwm = std::max(hwm, PeakRssMb(pid));
        Sleep(0.02);
      }
    });
    const auto map = WaitForMap(recorder, s, 10);
    Ended ended;
    if (map) {
      ReachMenu(keys, *map);
      keys.Tap(XK_Return);  // "Start!"
      Sleep(1.5);
      for (int step = 0; step < 10; ++step) {  // back and forth between two cells
        keys.Tap(step % 2 == 0 ? XK_Down : XK_Up);
        Sleep(0.203);
      }
      keys.Tap(XK_Escape);  // the game ends
      Sleep(2.0);
      // Esc again: the key the end screen waits for, or, where the game
      // already ended by itself (the garden is random), nothing in the menu.
      keys.Tap(XK_Escape);
      Sleep(2.5);
      keys.Tap(XK_Up);  // "konec"
      Sleep(0.4);
      keys.Tap(XK_Return);
      ended = Finish(s, !program.isGame, 5);
    } else {
      ended = Finish(s, true, 5);
    }
    sampling = false;
    sampler.join();
    if (!map || ended.status != 0) {
      std::printf("memory: the %s did not go through start, game and quit (end status %d)\n", program.name,
                  ended.status);
      status = 1;
    }
    peak[which].samples.push_back(hwm);
    withChildren[which].samples.push_back(ended.maxRssMb);
  }
  std::printf("memory over a start, a game and quit:\n");
  PrintBeside("  peak RSS (VmHWM)", peak[0], peak[1], "MB", 1, 1.5);
  PrintBeside("  with waited-for children", withChildren[0], withChildren[1], "MB", 1, 1.5);

  recorder.Stop();
  XCloseDisplay(display);
  return status;
}
