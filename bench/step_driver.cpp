// zk-bench-step: one game of a given number of steps on the virtual clock,
// for counting instructions under callgrind. Two runs that differ only in
// their number of steps give the cost of one step by difference.
//
//   zk-bench-step --find N        prints the arguments of a game that lasts N steps
//   zk-bench-step --steps N --start H:M:S --route L,T,R,B|shuttle
//                                 plays it, with no search, and prints the steps seen
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "game_script.hpp"
#include "host/host_files.hpp"

namespace {

bool ParseRoute(const std::string& text, bench::Route& route) {
  if (text == "shuttle") {
    route = bench::Route{};
    return true;
  }
  route.kind = bench::Route::Kind::Rectangle;
  return std::sscanf(text.c_str(), "%d,%d,%d,%d", &route.left, &route.top, &route.right, &route.bottom) == 4;
}

int Usage() {
  std::fprintf(stderr,
               "usage: zk-bench-step --find STEPS\n"
               "       zk-bench-step --steps STEPS --start H:M:S --route L,T,R,B|shuttle\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  pc::UseFileStore(&pc::host::ProgramFiles());  // the game\'s record file on disk, as in the program
  int find = 0, steps = 0;
  bench::RunPlan plan;
  bench::Route route;
  bool haveRoute = false, haveStart = false;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string arg = argv[i], value = argv[i + 1];
    if (arg == "--find") {
      find = std::atoi(value.c_str());
    } else if (arg == "--steps") {
      steps = std::atoi(value.c_str());
    } else if (arg == "--start") {
      int h = 0, m = 0, s = 0;
      haveStart = std::sscanf(value.c_str(), "%d:%d:%d", &h, &m, &s) == 3;
      plan.start = {static_cast<std::uint8_t>(h), static_cast<std::uint8_t>(m), static_cast<std::uint8_t>(s),
                    0};
    } else if (arg == "--route") {
      haveRoute = ParseRoute(value, route);
    } else {
      return Usage();
    }
  }
  if (argc % 2 == 0) return Usage();

  // The record file goes into a directory of its own.
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("zk-bench-step-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::filesystem::current_path(dir);
  int status = 0;
  if (find > 0) {
    int rehearsals = 0;
    if (bench::FindRun(0, find, 0, 0, plan, rehearsals)) {
      const bench::Route& r = plan.games.front().route;
      std::printf("--start %02d:%02d:%02d --route ", plan.start.hours, plan.start.minutes,
                  plan.start.seconds);
      if (r.kind == bench::Route::Kind::Shuttle) {
        std::printf("shuttle\n");
      } else {
        std::printf("%d,%d,%d,%d\n", r.left, r.top, r.right, r.bottom);
      }
    } else {
      std::fprintf(stderr, "zk-bench-step: no game found that lasts %d steps\n", find);
      status = 1;
    }
  } else if (steps > 0 && haveStart && haveRoute) {
    plan.games.push_back({route, steps});
    const bench::RunOutcome outcome = bench::Play(plan, false);
    std::printf("steps %zu\n", outcome.games.empty() ? 0 : outcome.games.front().stepBursts.size());
    if (!outcome.complete) {
      std::fprintf(stderr, "zk-bench-step: the game did not last %d steps\n", steps);
      status = 1;
    }
  } else {
    status = Usage();
  }
  std::error_code ignored;
  std::filesystem::current_path("/", ignored);
  std::filesystem::remove_all(dir, ignored);
  return status;
}
