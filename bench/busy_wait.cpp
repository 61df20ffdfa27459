// zk-bench-busy: the DOS program's busy wait, for comparison. It polls
// the clock for the given seconds (default 10) without ever yielding, the
// way a DOS program spins on a counter that an interrupt advances.
#include <chrono>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  volatile unsigned long polls = 0;
  while (std::chrono::steady_clock::now() < end) polls = polls + 1;
  std::printf("busy-waited %.1f s, %lu polls of the clock\n", seconds, static_cast<unsigned long>(polls));
  return 0;
}
