/*
 * Gathers a 32-bit key per presented picture in memory and touches the file only in Write; an
 * empty path turns it all off.
 */
#include "frontends/window/sdl_picture_trace.hpp"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

namespace pc::sdl::picture_trace {
namespace {

// 1,048,576 keys, 4 MiB; later pictures are dropped, so the trace keeps the earliest.
constexpr std::size_t kMaxPictures = 1 << 20;

// Read without the mutex, so it must not change once threads run.
std::string path;
std::mutex mutex;
std::vector<std::uint32_t> keys;

}  // namespace

void Start() {
  const char* file = std::getenv("ZIRKOVAN_TRACE_PICTURES");
  if (file != nullptr) path = file;
}

void Presented(const IndexedPicture& picture) {
  // A window cleared before the program's first picture shows none.
  if (path.empty() || picture.indices.empty()) return;
  // Computed before locking, so another thread waits only for the append.
  const std::uint32_t key = PictureKey(picture);
  std::lock_guard lock(mutex);
  if (keys.size() < kMaxPictures) keys.push_back(key);
}

void Write() {
  if (path.empty()) return;
  std::lock_guard lock(mutex);
  std::FILE* out = std::fopen(path.c_str(), "w");
  if (out == nullptr) return;
  for (const std::uint32_t key : keys) std::fprintf(out, "%08x\n", key);
  std::fclose(out);
}

}  // namespace pc::sdl::picture_trace
