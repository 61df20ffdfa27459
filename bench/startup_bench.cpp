// zk-bench-startup: the game's start-up, key-to-screen, memory and CPU beside
// the floor, a bare SDL2 program with video only (zk-bench-floor), in one run
// on the X display in $DISPLAY.
//
//  1. Start-up: the two programs started in turn (the order swapped every
//     round), each start measured from just before its fork to the moment
//     the X server receives its MapWindow (window mapped) and its first image
//     request after that (first present).
//  2. Key to screen: an XTest press of Down (in the game's main menu) to the
//     program's first image request after it, which is when the changed
//     pixels are written into the window (with --screen-file, Xvfb's file of
//     the screen, -fbdir: the moment the pixels change there, which asks the
//     server nothing; the server reports a request that asks for no answer
//     only with its next output to anyone, a key press later when all are
//     quiet, so without the file a present that waits for nothing is seen
//     late, and one that came before the press early); in runs of the game, the floor and
//     the floor presenting just the bar in turn, each run's median, 95th
//     percentile and worst. The game traces each press's stages
//     (ZIRKOVAN_TRACE_KEYS), printed for the slow presses of every run.
//  3. Memory: peak RSS (VmHWM, sampled every 20 ms, and wait4's maxrss, which
//     includes the children it waited for) over a start, a game and its end,
//     and "konec"; the floor is held as long and then closed. Then VmHWM 10 s
//     after the start, with the resident memory of each mapping (library).
//  4. With --records DIR (written by zk-bench-records): the window's CPU, the
//     scheduler's time of all its threads, as it replays a long game (median
//     of --game-runs, each beside the floor presenting its whole window at
//     60 Hz and the floor changing a few squares at the game's step),
//     games that die and fades; a fade's CPU per refresh against the
//     floor's per present.
//
// --quick runs each part once and briefly, judging nothing. --cpu-only runs
// the window's CPU alone (it needs --records), so that a quick pass can run
// it beside the other parts on an X server of its own.
// The X server's view of every client's requests comes from its RECORD
// extension: no polling of pixels, no race with the window's first drawing.
//
//   zk-bench-startup [--starts N] [--presses N] [--key-runs N] [--records DIR]
//                    [--game-runs N] [--game-seconds S] [--screen-file FILE]
//                    [--quick] [--cpu-only] GAME FLOOR
#include <X11/XKBlib.h>
#include <X11/XWDFile.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/record.h>
#include <X11/keysym.h>
#include <arpa/inet.h>
#include <fcntl.h>
#include <getopt.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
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
#include <sstream>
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

enum class Request { Map, Image, KeyEvent };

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
    XRecordRange* ranges[4] = {XRecordAllocRange(), XRecordAllocRange(), XRecordAllocRange(),
                               XRecordAllocRange()};
    ranges[0]->core_requests = {X_MapWindow, X_MapWindow};
    ranges[1]->core_requests = {X_PutImage, X_PutImage};
    ranges[2]->ext_requests.ext_major = {static_cast<unsigned char>(shmMajor_),
                                         static_cast<unsigned char>(shmMajor_)};
    ranges[2]->ext_requests.ext_minor = {0, 255};
    ranges[3]->device_events = {KeyPress, KeyPress};  // when the server took a key
    XRecordClientSpec clients = XRecordAllClients;
    context_ = XRecordCreateContext(control_, 0, &clients, 1, ranges, 4);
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

  template <typename Match>
  std::size_t Count(Match match) {
    std::lock_guard lock(mutex_);
    return static_cast<std::size_t>(std::count_if(seen_.begin(), seen_.end(), match));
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
    if (d->category == XRecordFromServer && d->data_len >= 1 && (d->data[0] & 0x7F) == KeyPress) {
      {
        std::lock_guard lock(r->mutex_);
        r->seen_.push_back(Seen{at, Request::KeyEvent, 0, 0});
      }
      r->changed_.notify_all();
    } else if (d->category == XRecordFromClient && d->data_len >= 2) {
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
  std::vector<std::string> env;  // NAME=VALUE, added to the benchmark's own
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
    // The window opens as at a first start, whatever a player left.
    setenv("XDG_STATE_HOME", dir, 1);
    for (const std::string& e : program.env) putenv(const_cast<char*>(e.c_str()));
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

// The scheduler's CPU time of every thread of the process, in nanoseconds.
std::int64_t SchedNanos(pid_t pid) {
  std::int64_t total = 0;
  std::error_code error;
  for (const auto& task :
       std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
    std::ifstream in(task.path() / "schedstat");
    long long run = 0;
    if (in >> run) total += run;
  }
  return total;
}

// Resident memory by what it maps: each library and file by its name,
// anonymous memory as "[anon]", the heap, stack and so on by theirs.
std::vector<std::pair<std::string, double>> RssByMapping(pid_t pid) {
  std::ifstream smaps("/proc/" + std::to_string(pid) + "/smaps");
  std::vector<std::pair<std::string, double>> sums;
  std::string name;
  for (std::string line; std::getline(smaps, line);) {
    if (line.rfind("Rss:", 0) == 0) {
      const double kb = std::atof(line.c_str() + 4);
      auto at = std::find_if(sums.begin(), sums.end(), [&](const auto& p) { return p.first == name; });
      if (at == sums.end()) {
        sums.emplace_back(name, kb);
      } else {
        at->second += kb;
      }
      continue;
    }
    // A mapping's first line: address range, permissions, offset, device, inode, path.
    const std::size_t dash = line.find('-');
    if (dash == std::string::npos || dash == 0 || !std::isxdigit(static_cast<unsigned char>(line[0])))
      continue;
    std::istringstream fields(line);
    std::string range, perms, offset, device, inode;
    fields >> range >> perms >> offset >> device >> inode;
    std::string path;
    std::getline(fields >> std::ws, path);
    if (path.empty()) {
      name = "[anon]";
    } else {
      name = std::filesystem::path(path).filename().string();
      if (path.front() == '[') name = path;
      if (name.rfind("SYSV", 0) == 0) name = "[shared memory]";
      if (name.find("(deleted)") != std::string::npos || name.rfind("memfd:", 0) == 0)
        name = "[shared memory]";
    }
  }
  std::sort(sums.begin(), sums.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  return sums;
}

// One key press as the benchmark saw it, and as the game itself saw it when
// it keeps a trace (ZIRKOVAN_TRACE_KEYS): stage names with their times.
// The screen as Xvfb keeps it in its file (-fbdir): an XWD header, then the
// pixels. Reading them asks the server nothing, so it is not woken to look.
class ScreenFile {
 public:
  ~ScreenFile() {
    if (base_ != nullptr) munmap(base_, size_);
  }
  bool Open(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const off_t size = lseek(fd, 0, SEEK_END);
    void* base = size > static_cast<off_t>(sizeof(XWDFileHeader))
                     ? mmap(nullptr, static_cast<std::size_t>(size), PROT_READ, MAP_SHARED, fd, 0)
                     : MAP_FAILED;
    close(fd);
    if (base == MAP_FAILED) return false;
    base_ = base;
    size_ = static_cast<std::size_t>(size);
    XWDFileHeader h{};
    std::memcpy(&h, base_, sizeof h);
    width_ = static_cast<int>(ntohl(h.pixmap_width));
    height_ = static_cast<int>(ntohl(h.pixmap_height));
    stride_ = ntohl(h.bytes_per_line);
    pixels_ = ntohl(h.header_size) + ntohl(h.ncolors) * sizeof(XWDColor);
    return ntohl(h.bits_per_pixel) == 32 && pixels_ + stride_ * static_cast<std::size_t>(height_) <= size_;
  }
  // One column of the screen from row top on, clipped to the screen.
  std::vector<std::uint32_t> Column(int x, int top, int rows) const {
    std::vector<std::uint32_t> column;
    if (x < 0 || x >= width_) return column;
    const auto* at = static_cast<const unsigned char*>(base_) + pixels_ + static_cast<std::size_t>(x) * 4;
    for (int y = std::max(0, top); y < std::min(height_, top + rows); ++y) {
      std::uint32_t pixel = 0;
      std::memcpy(&pixel, at + static_cast<std::size_t>(y) * stride_, 4);
      column.push_back(pixel);
    }
    return column;
  }

 private:
  void* base_ = nullptr;
  std::size_t size_ = 0, stride_ = 0, pixels_ = 0;
  int width_ = 0, height_ = 0;
};

struct Press {
  double sent = 0, serverKey = NAN, image = NAN;
  std::vector<std::pair<std::string, double>> stages;
};

// The game's trace: one line per key, "key" followed by pairs of a stage
// name and its CLOCK_MONOTONIC time in nanoseconds.
std::vector<std::vector<std::pair<std::string, double>>> ReadKeyTrace(const std::string& path) {
  std::vector<std::vector<std::pair<std::string, double>>> keys;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    std::string word;
    if (!(fields >> word) || word != "key") continue;
    std::vector<std::pair<std::string, double>> stages;
    std::string stage;
    long long nanos = 0;
    while (fields >> stage >> nanos) stages.emplace_back(stage, static_cast<double>(nanos) / 1e9);
    if (!stages.empty()) keys.push_back(std::move(stages));
  }
  return keys;
}

void PrintPress(const Press& p) {
  std::printf("      +%.3f ms server has the key", (p.serverKey - p.sent) * 1000);
  for (const auto& [stage, at] : p.stages) std::printf(", +%.3f %s", (at - p.sent) * 1000, stage.c_str());
  std::printf(", +%.3f shown\n", (p.image - p.sent) * 1000);
}

void PrintSpread(const char* what, const Figures& f) {
  std::printf("    %-30s n=%3zu median %6.2f  p95 %6.2f  worst %6.2f ms\n", what, f.samples.size(),
              f.Median() * 1000, f.Quantile(0.95) * 1000, f.Quantile(1.0) * 1000);
}

// The runs of zk-bench-records: what to measure over, from its spans file.
struct Span {
  double from = 0, to = 0, end = 0;
  std::vector<double> figures;
};
std::optional<Span> ReadSpan(const std::string& dir, const std::string& name) {
  std::ifstream in(dir + "/spans");
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    std::string word;
    Span span;
    if (fields >> word >> span.from >> span.to >> span.end && word == name) {
      for (double v; fields >> v;) span.figures.push_back(v);
      return span;
    }
  }
  return std::nullopt;
}

struct CpuRun {
  double seconds = 0, cpuSeconds = 0;
  std::size_t images = 0;
  int status = -1;
  double Percent() const { return cpuSeconds / seconds * 100; }
};

// The CPU a launched program uses from now until `until` (as Now() counts),
// and the image requests its window made meanwhile.
CpuRun MeasureUntil(Recorder& recorder, const Started& s, const std::optional<Map>& map, double until) {
  CpuRun run;
  const double t0 = Now();
  const std::int64_t c0 = SchedNanos(s.pid);
  Sleep(std::max(0.0, until - Now()));
  const std::int64_t c1 = SchedNanos(s.pid);
  const double t1 = Now();
  run.seconds = t1 - t0;
  run.cpuSeconds = static_cast<double>(c1 - c0) / 1e9;
  if (map) {
    run.images = recorder.Count([&](const Seen& seen) {
      return seen.request == Request::Image && seen.client == map->client && seen.at >= t0 && seen.at <= t1;
    });
  }
  return run;
}

// A record replayed in the window: CPU over [from, to] seconds after the exec,
// and the image requests the window made meanwhile; then the replay's end.
CpuRun MeasureReplay(Recorder& recorder, const Program& game, const std::string& record, double from,
                     double to, double end) {
  Program replay = game;
  replay.args = {"--replay", record};
  recorder.Clear();
  Started s = Launch(replay);
  const auto map = WaitForMap(recorder, s, 10);
  Sleep(std::max(0.0, s.at + from - Now()));
  CpuRun run = MeasureUntil(recorder, s, map, s.at + to);
  Sleep(std::max(0.0, s.at + end - Now()));
  run.status = Finish(s, false, 10).status;
  if (!map) run.status = -2;
  return run;
}

// The floor run with its options for the span, after its first second.
CpuRun MeasureFloor(Recorder& recorder, const Program& floor, std::vector<std::string> options,
                    double seconds) {
  Program run = floor;
  run.args.insert(run.args.end(), options.begin(), options.end());
  recorder.Clear();
  Started s = Launch(run);
  const auto map = WaitForMap(recorder, s, 10);
  Sleep(1.0);
  CpuRun cpu = MeasureUntil(recorder, s, map, Now() + seconds);
  Finish(s, true, 5);
  cpu.status = map ? 0 : -2;
  return cpu;
}

}  // namespace

int main(int argc, char** argv) {
  int starts = 15, presses = 30, keyRuns = 3, gameRuns = 3;
  double gameSeconds = 120, floorSeconds = 20;
  bool quick = false, cpuOnly = false;
  std::string records, screenPath;
  static const option options[] = {{"starts", required_argument, nullptr, 's'},
                                   {"presses", required_argument, nullptr, 'p'},
                                   {"key-runs", required_argument, nullptr, 'k'},
                                   {"records", required_argument, nullptr, 'r'},
                                   {"game-runs", required_argument, nullptr, 'g'},
                                   {"game-seconds", required_argument, nullptr, 'G'},
                                   {"quick", no_argument, nullptr, 'q'},
                                   {"cpu-only", no_argument, nullptr, 'c'},
                                   {"screen-file", required_argument, nullptr, 'f'},
                                   {nullptr, 0, nullptr, 0}};
  for (int c; (c = getopt_long(argc, argv, "s:p:k:r:g:G:qcf:", options, nullptr)) != -1;) {
    if (c == 's') {
      starts = std::max(1, std::atoi(optarg));
    } else if (c == 'p') {
      presses = std::max(1, std::atoi(optarg));
    } else if (c == 'k') {
      keyRuns = std::max(1, std::atoi(optarg));
    } else if (c == 'r') {
      records = optarg;
    } else if (c == 'g') {
      gameRuns = std::max(1, std::atoi(optarg));
    } else if (c == 'G') {
      gameSeconds = std::max(1.0, std::atof(optarg));
    } else if (c == 'q') {
      quick = true;
    } else if (c == 'c') {
      cpuOnly = true;
    } else if (c == 'f') {
      screenPath = optarg;
    } else {
      return 2;
    }
  }
  if (quick) {
    // Checks that every part still runs; judges no figure.
    starts = 1;
    presses = 3;
    keyRuns = 1;
    gameRuns = 1;
    gameSeconds = std::min(gameSeconds, 4.0);
    floorSeconds = 2;
  }
  if (argc - optind != 2 || (cpuOnly && records.empty())) {
    std::fprintf(stderr,
                 "usage: zk-bench-startup [--starts N] [--presses N] [--key-runs N] [--records DIR]\n"
                 "                        [--game-runs N] [--game-seconds S] [--screen-file FILE]\n"
                 "                        [--quick] [--cpu-only] GAME FLOOR\n");
    return 2;
  }
  std::error_code error;
  Program game{"game", std::filesystem::canonical(argv[optind], error).string(), true, {}, {}};
  Program floor{"floor", std::filesystem::canonical(argv[optind + 1], error).string(), false, {}, {}};
  if (error) {
    std::fprintf(stderr, "zk-bench-startup: %s\n", error.message().c_str());
    return 2;
  }
  ScreenFile screen;
  if (!screenPath.empty() && !screen.Open(screenPath)) {
    std::fprintf(stderr, "zk-bench-startup: %s is no screen file of Xvfb's (-fbdir)\n", screenPath.c_str());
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

  if (!cpuOnly) {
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

    // 2. Key to screen, in runs of the game, the floor and the floor that
    // presents just the bar, in turn; the game keeps a trace of every key.
    Program floorRects = floor;
    floorRects.name = "floor presenting the bar alone";
    floorRects.args.emplace_back("--rects");
    char traceDir[] = "/tmp/zk-bench-trace-XXXXXX";
    const bool tracing = mkdtemp(traceDir) != nullptr;
    Figures reaction[3];
    std::vector<Figures> runs[3];
    std::vector<std::vector<Press>> gamePresses;
    for (int round = 0; round < keyRuns; ++round) {
      for (int which = 0; which < 3; ++which) {
        Program program = which == 0 ? game : which == 1 ? floor : floorRects;
        const std::string trace = std::string(traceDir) + "/keys-" + std::to_string(round);
        if (which == 0 && tracing) program.env.push_back("ZIRKOVAN_TRACE_KEYS=" + trace);
        recorder.Clear();
        Started s = Launch(program);
        const auto map = WaitForMap(recorder, s, 10);
        runs[which].emplace_back();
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
        // A column through the menu's highlight and the floor's bar, both
        // over the same share of the window's width, on the screen.
        int left = 0, top = 0;
        Window child = 0;
        XWindowAttributes window{};
        XGetWindowAttributes(display, map->window, &window);
        XTranslateCoordinates(display, map->window, DefaultRootWindow(display), 0, 0, &left, &top, &child);
        const int column = left + window.width * 46 / 100;
        std::vector<Press> seen;
        for (int i = 0; i < presses; ++i) {
          recorder.Clear();
          Press press;
          const std::vector<std::uint32_t> before = screen.Column(column, top, window.height);
          press.sent = Now();
          keys.Press(XK_Down);
          std::optional<double> shown;
          if (!screenPath.empty()) {
            while (!shown && Now() < press.sent + 2) {
              if (screen.Column(column, top, window.height) != before) shown = Now();
            }
          } else if (const auto image = recorder.WaitFor(
                         [&](const Seen& x) {
                           return x.request == Request::Image && x.client == map->client &&
                                  x.at >= press.sent;
                         },
                         2)) {
            shown = image->at;
          }
          const auto key = recorder.WaitFor(
              [&](const Seen& x) { return x.request == Request::KeyEvent && x.at >= press.sent; }, 0.1);
          keys.Release(XK_Down);
          if (shown) {
            const double image = *shown;
            press.image = image;
            if (key) press.serverKey = key->at;
            reaction[which].samples.push_back(image - press.sent);
            runs[which].back().samples.push_back(image - press.sent);
            seen.push_back(press);
          } else {
            std::printf("key to screen: press %d of the %s changed nothing\n", i + 1, program.name);
            status = 1;
          }
          Sleep(0.25);
        }
        Finish(s, true, 5);
        if (which == 0) {
          // The game's own stages of each press: the first traced key after it was sent.
          const auto traced = ReadKeyTrace(trace);
          for (Press& p : seen) {
            for (const auto& stages : traced) {
              if (stages.front().second >= p.sent && stages.front().second <= p.image) {
                p.stages = stages;
                break;
              }
            }
          }
          gamePresses.push_back(std::move(seen));
        }
      }
    }
    std::printf(
        "key to screen, Down in the main menu to the first changed pixels (%s), %d runs of %d presses:\n",
        screenPath.empty() ? "the server's record of the image request" : "on the screen, read from its file",
        keyRuns, presses);
    for (int round = 0; round < keyRuns; ++round) {
      std::printf("  run %d:\n", round + 1);
      PrintSpread("game", runs[0][static_cast<std::size_t>(round)]);
      PrintSpread("floor", runs[1][static_cast<std::size_t>(round)]);
      PrintSpread("floor presenting the bar alone", runs[2][static_cast<std::size_t>(round)]);
    }
    std::printf("  all runs:\n");
    PrintSpread("game", reaction[0]);
    PrintSpread("floor", reaction[1]);
    PrintSpread("floor presenting the bar alone", reaction[2]);
    PrintBeside("  press to screen", reaction[0], reaction[1], "ms", 1000, 1.0);
    {
      const double p95 = reaction[0].Quantile(0.95) / reaction[1].Quantile(0.95);
      std::printf("  ratio of 95th percentiles %.2f (goal <= 1.2: %s); worst %.2f against %.2f ms\n", p95,
                  p95 <= 1.2 ? "met" : "MISSED", reaction[0].Quantile(1.0) * 1000,
                  reaction[1].Quantile(1.0) * 1000);
    }
    PrintBeside("  the floor presenting less", reaction[0], reaction[2], "ms", 1000, 1.0);
    // A tail: a run of the game whose 95th percentile or worst press is well
    // beyond the floor's in the same round. Its slow presses, stage by stage.
    bool anyTrace = false;
    for (int round = 0; round < keyRuns; ++round) {
      const Figures& g = runs[0][static_cast<std::size_t>(round)];
      const Figures& f = runs[1][static_cast<std::size_t>(round)];
      if (g.samples.empty() || f.samples.empty()) continue;
      const bool tail = g.Quantile(0.95) > 1.2 * f.Quantile(0.95) || g.Quantile(1.0) > 1.5 * f.Quantile(1.0);
      const double bar = std::max(g.Quantile(0.9), 1.5 * g.Median());
      std::printf("  run %d %s; its presses beyond %.2f ms:\n", round + 1,
                  tail ? "has a tail the floor does not have" : "has no tail beyond the floor's", bar * 1000);
      for (const Press& p : gamePresses[static_cast<std::size_t>(round)]) {
        if (p.image - p.sent < bar) continue;
        PrintPress(p);
        anyTrace |= !p.stages.empty();
      }
    }
    // A typical press, for the path's milliseconds.
    if (!gamePresses.empty() && !gamePresses.front().empty()) {
      std::vector<Press> sorted = gamePresses.front();
      std::sort(sorted.begin(), sorted.end(),
                [](const Press& a, const Press& b) { return a.image - a.sent < b.image - b.sent; });
      std::printf("  the median press of run 1:\n");
      PrintPress(sorted[sorted.size() / 2]);
      anyTrace |= !sorted[sorted.size() / 2].stages.empty();
    }
    if (!anyTrace) std::printf("  (the game kept no trace of its own stages)\n");
    if (tracing) std::filesystem::remove_all(traceDir, error);

    // 3. Memory over a start, a game and quit.
    Figures peak[2], withChildren[2];
    for (int which = 0; which < 2; ++which) {
      const Program& program = which == 0 ? game : floor;
      // The garden is random, and a game the blind keys below cannot steer
      // through (a record's name to type, say) is played again, twice at most.
      std::optional<Map> map;
      Ended ended;
      double hwm = 0;
      for (int attempt = 0; attempt < 3 && (attempt == 0 || !map || ended.status != 0); ++attempt) {
        recorder.Clear();
        Started s = Launch(program);
        hwm = 0;
        std::atomic<bool> sampling{true};
        std::thread sampler([&, pid = s.pid] {
          while (sampling) {
            hwm = std::max(hwm, PeakRssMb(pid));
            Sleep(0.02);
          }
        });
        map = WaitForMap(recorder, s, 10);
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
      }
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

    // 4. Memory 10 s after the start (the game in its menu), by mapping.
    {
      std::vector<std::pair<std::string, double>> maps[2];
      Figures settled[2];
      for (int which = 0; which < 2; ++which) {
        const Program& program = which == 0 ? game : floor;
        recorder.Clear();
        Started s = Launch(program);
        const auto map = WaitForMap(recorder, s, 10);
        if (map && program.isGame) ReachMenu(keys, *map);
        Sleep(std::max(0.0, s.at + (quick ? 6.0 : 10.0) - Now()));
        settled[which].samples.push_back(PeakRssMb(s.pid));
        maps[which] = RssByMapping(s.pid);
        Finish(s, true, 5);
      }
      std::printf("memory %s s after the start (the game in its menu):\n", quick ? "6" : "10");
      PrintBeside("  peak RSS (VmHWM)", settled[0], settled[1], "MB", 1, 1.3);
      for (int which = 0; which < 2; ++which) {
        std::printf("  resident by mapping, %s:", which == 0 ? "game" : "floor");
        double rest = 0;
        for (std::size_t i = 0; i < maps[which].size(); ++i) {
          if (i < 12 && maps[which][i].second >= 100) {
            std::printf(" %s %.2f;", maps[which][i].first.c_str(), maps[which][i].second / 1024);
          } else {
            rest += maps[which][i].second;
          }
        }
        std::printf(" the rest %.2f MB\n", rest / 1024);
      }
    }
  }

  // 5. CPU: the records of zk-bench-records replayed in the window, beside
  // the floor presenting its whole window at the display's refresh.
  if (!records.empty()) {
    const auto longSpan = ReadSpan(records, "long");
    const auto deathSpan = ReadSpan(records, "deaths");
    const auto fadeSpan = ReadSpan(records, "fades");
    if (!longSpan || !deathSpan || !fadeSpan) {
      std::printf("CPU: %s/spans lacks a run\n", records.c_str());
      status = 1;
    } else {
      constexpr int kRefreshHz = 60;
      // A long game's step: WaitTimer(220), 74 ticks.
      constexpr long kStepMicros = 203174;
      Figures longGame, floorCpu, floorPerPresent, floorSteps;
      for (int round = 0; round < gameRuns; ++round) {
        // The long game from its tenth step on, for the span asked (or what it has).
        const double from = longSpan->from + 2.0;
        const double to = std::min(longSpan->to - 0.5, from + gameSeconds);
        const CpuRun g = MeasureReplay(recorder, game, records + "/long.rec", from, to, longSpan->end + 3.0);
        std::printf(
            "  long game %d: %.3f %% of a core over %.1f s (%.1f ms), %zu image requests, end status %d\n",
            round + 1, g.Percent(), g.seconds, g.cpuSeconds * 1000, g.images, g.status);
        if (g.status != 0) status = 1;
        longGame.samples.push_back(g.Percent());
        const CpuRun f =
            MeasureFloor(recorder, floor, {"--present-hz", std::to_string(kRefreshHz)}, floorSeconds);
        std::printf("  floor at %d Hz %d: %.3f %% of a core over %.1f s, %zu presents, %.3f ms each\n",
                    kRefreshHz, round + 1, f.Percent(), f.seconds, f.images,
                    f.images > 0 ? f.cpuSeconds * 1000 / static_cast<double>(f.images) : NAN);
        floorCpu.samples.push_back(f.Percent());
        if (f.images > 0) floorPerPresent.samples.push_back(f.cpuSeconds / static_cast<double>(f.images));
        // What a step's change of a few squares alone costs a bare SDL
        // program: the least the long game's 0.1 % can be measured against.
        const CpuRun st =
            MeasureFloor(recorder, floor, {"--step-us", std::to_string(kStepMicros)}, floorSeconds);
        std::printf("  floor stepping %d: %.3f %% of a core over %.1f s, %zu image requests\n", round + 1,
                    st.Percent(), st.seconds, st.images);
        floorSteps.samples.push_back(st.Percent());
      }
      const CpuRun d = MeasureReplay(recorder, game, records + "/deaths.rec", deathSpan->from,
                                     deathSpan->to - 0.1, deathSpan->end + 3.0);
      if (d.status != 0) status = 1;
      const CpuRun fade = MeasureReplay(recorder, game, records + "/fades.rec", fadeSpan->from, fadeSpan->to,
                                        fadeSpan->end + 3.0);
      if (fade.status != 0) status = 1;
      const double fadeSteps = fadeSpan->figures.empty() ? 0 : fadeSpan->figures[0];
      // Every fade step lasts one tick; the window shows at most one picture a refresh.
      const double fadeRefreshes = fadeSteps * 3276.0 / 1193182.0 * kRefreshHz;
      const double perRefresh = fade.cpuSeconds / fadeRefreshes;
      const double perPresent = floorPerPresent.Median();
      std::printf("CPU of the window (scheduler's time of all threads):\n");
      std::printf(
          "  long game, median of %d: %.3f %% of a core (goal <= 0.1 %%: %s); the floor at %d Hz: %.3f %%\n",
          gameRuns, longGame.Median(), longGame.Median() <= 0.1 ? "met" : "MISSED", kRefreshHz,
          floorCpu.Median());
      std::printf(
          "  the floor changing five squares every %.3f ms, median of %d: %.3f %%; the long game's ratio "
          "to it %.2f\n",
          kStepMicros / 1000.0, gameRuns, floorSteps.Median(), longGame.Median() / floorSteps.Median());
      std::printf(
          "  games with their fades and deaths (%.0f games, %.0f of poison): %.3f %% over %.1f s, %zu image "
          "requests, end status %d\n",
          deathSpan->figures.size() > 0 ? deathSpan->figures[0] : 0,
          deathSpan->figures.size() > 1 ? deathSpan->figures[1] : 0, d.Percent(), d.seconds, d.images,
          d.status);
      std::printf(
          "  fades (%.0f fade steps, %.0f refreshes): %.3f %% over %.1f s, %zu image requests, end status "
          "%d\n",
          fadeSteps, fadeRefreshes, fade.Percent(), fade.seconds, fade.images, fade.status);
      std::printf(
          "  a fade's CPU per refresh %.3f ms against the floor's per whole present %.3f ms: ratio %.2f "
          "(goal <= 1.2: %s)\n",
          perRefresh * 1000, perPresent * 1000, perRefresh / perPresent,
          perRefresh / perPresent <= 1.2 ? "met" : "MISSED");
    }
  }

  recorder.Stop();
  XCloseDisplay(display);
  return status;
}
