/*
 * Collects time stamps for key presses in memory and writes them out as text at the end. Pressed
 * opens a record, Reached adds stages to the newest one, and Write prints them all. A non-empty
 * path is the on switch; it is tested without the mutex, so Start has to run before other threads
 * call in.
 */
#include "frontends/window/sdl_key_trace.hpp"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace pc::sdl::key_trace {
namespace {

constexpr std::size_t kMaxPresses = 4096;
constexpr std::size_t kMaxStages = 8;

struct Stamp {
  // Only the pointer is kept, so the string must live until Write; a literal does.
  const char* stage;
  std::int64_t at;
};
struct Press {
  Stamp stamps[kMaxStages];
  std::size_t count = 0;
};

std::string path;
std::mutex mutex;
std::vector<Press> presses;

}  // namespace

void Start() {
  const char* file = std::getenv("ZIRKOVAN_TRACE_KEYS");
  if (file == nullptr || *file == 0) return;
  path = file;
  presses.reserve(kMaxPresses);
}

void Pressed(std::int64_t now) {
  if (path.empty()) return;
  std::lock_guard lock(mutex);
  if (presses.size() == kMaxPresses) return;
  presses.emplace_back();
  presses.back().stamps[0] = {"event", now};
  presses.back().count = 1;
}

void Reached(const char* stage, std::int64_t now) {
  if (path.empty()) return;
  std::lock_guard lock(mutex);
  if (presses.empty()) return;
  Press& p = presses.back();
  if (p.count == kMaxStages) return;
  // The first time a stage is reached counts; later calls for the same press change nothing.
  for (std::size_t i = 0; i < p.count; ++i) {
    if (std::strcmp(p.stamps[i].stage, stage) == 0) return;
  }
  p.stamps[p.count++] = {stage, now};
}

void Write() {
  if (path.empty()) return;
  std::lock_guard lock(mutex);
  std::FILE* out = std::fopen(path.c_str(), "w");
  if (out == nullptr) return;
  for (const Press& p : presses) {
    std::fputs("key", out);
    for (std::size_t i = 0; i < p.count; ++i)
      std::fprintf(out, " %s %lld", p.stamps[i].stage, static_cast<long long>(p.stamps[i].at));
    std::fputc('\n', out);
  }
  std::fclose(out);
}

}  // namespace pc::sdl::key_trace
