// The terminal front end's picture modes on a pseudo-terminal of 100 x 40
// cells of 10 x 20 pixels (640 x 480 fits unscaled): bytes written and CPU
// of the game process while idle in the menu and during a game, in each mode.
//
//   zk-bench-terminal GAME [game-seconds [menu-seconds]]
//
// The game: Enter in the menu, then a turn every 0.6 s (right, down, left,
// up), which keeps a short caterpillar going round in a square; a game that
// ends anyway shows its end screens, which are counted too.
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double CpuSeconds(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string field;
  double ticks = 0;
  for (int i = 3; fields >> field; ++i) {
    if (i == 14 || i == 15) ticks += std::stod(field);
    if (i == 15) break;
  }
  return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

struct Run {
  pid_t pid = -1;
  int master = -1;
  std::size_t bytes = 0;
  // Reads what comes for the given time.
  void Pump(double seconds) {
    const auto until = Clock::now() + std::chrono::duration<double>(seconds);
    char buffer[65536];
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
      if (left <= 0) return;
      pollfd fd{master, POLLIN, 0};
      if (poll(&fd, 1, static_cast<int>(left)) <= 0) continue;
      const ssize_t n = read(master, buffer, sizeof buffer);
      if (n <= 0) return;
      bytes += static_cast<std::size_t>(n);
    }
  }
  void Type(const char* keys) const {
    [[maybe_unused]] auto n = write(master, keys, std::string(keys).size());
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: zk-bench-terminal GAME [game-seconds [menu-seconds]]\n");
    return 2;
  }
  const double gameSeconds = argc > 2 ? std::atof(argv[2]) : 20;
  const double menuSeconds = argc > 3 ? std::atof(argv[3]) : 5;
  char* game = realpath(argv[1], nullptr);  // the game runs in a directory of its own
  if (!game) {
    std::perror(argv[1]);
    return 2;
  }
  struct Mode {
    const char* name;
    const char* option;
    bool trueColour;
  };
  const Mode modes[] = {{"kitty", "kitty", true},
                        {"sixel", "sixel", true},
                        {"blocks, 24-bit", "blocks", true},
                        {"blocks, 256 colours", "blocks", false},
                        {"none (the message)", "none", true}};
  std::printf("%-20s %14s %14s %14s %14s\n", "mode", "menu B/s", "menu CPU %", "game B/s", "game CPU %");
  for (const Mode& mode : modes) {
    winsize size{};
    size.ws_col = 100;
    size.ws_row = 40;
    size.ws_xpixel = 1000;
    size.ws_ypixel = 800;
    Run run;
    char dir[] = "/tmp/zk-bench-term-XXXXXX";
    if (!mkdtemp(dir)) return 1;
    run.pid = forkpty(&run.master, nullptr, nullptr, &size);
    if (run.pid == 0) {
      if (chdir(dir) != 0) _exit(126);
      unsetenv("DISPLAY");
      unsetenv("WAYLAND_DISPLAY");
      if (mode.trueColour) {
        setenv("COLORTERM", "truecolor", 1);
      } else {
        unsetenv("COLORTERM");
      }
      const std::string option = std::string("--terminal-graphics=") + mode.option;
      execl(game, game, option.c_str(), nullptr);
      _exit(127);
    }
    run.Pump(1.5);
    run.Type("x");  // hurries the splash along
    run.Pump(5);
    // The menu, idle.
    std::size_t bytes = run.bytes;
    double cpu = CpuSeconds(run.pid);
    run.Pump(menuSeconds);
    const double menuRate = static_cast<double>(run.bytes - bytes) / menuSeconds;
    const double menuCpu = (CpuSeconds(run.pid) - cpu) / menuSeconds * 100;
    // A game.
    run.Type("\r");
    bytes = run.bytes;
    cpu = CpuSeconds(run.pid);
    const char* turns[] = {"\x1b[C", "\x1b[B", "\x1b[D", "\x1b[A"};
    int turn = 0;
    for (double t = 0; t < gameSeconds; t += 0.6) {
      run.Pump(0.6);
      run.Type(turns[turn++ % 4]);
    }
    const double gameRate = static_cast<double>(run.bytes - bytes) / gameSeconds;
    const double gameCpu = (CpuSeconds(run.pid) - cpu) / gameSeconds * 100;
    std::printf("%-20s %14.0f %14.2f %14.0f %14.2f\n", mode.name, menuRate, menuCpu, gameRate, gameCpu);
    std::fflush(stdout);
    kill(run.pid, SIGTERM);
    run.Pump(0.5);
    waitpid(run.pid, nullptr, 0);
    close(run.master);
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }
  return 0;
}
