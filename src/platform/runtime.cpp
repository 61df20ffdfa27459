// The language runtime the program was built on: the exit chain, the heap
// with mark and release, and the one random source.
#include <new>

#include "platform/machine_state.hpp"

namespace pc {
using namespace detail;

namespace {

// The heap's size: an allocation beyond it fails, as it does when a DOS
// program's heap is used up.
constexpr std::size_t kHeapLimitBytes = std::size_t{512} * 1024;

std::uint64_t NextRandom64() {
  // splitmix64: small, fast, and the same on every compiler and library.
  std::uint64_t z = (M.rngState += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

}  // namespace

void detail::ReleaseHeap() {
  for (auto& [block, info] : M.heapBlocks) ::operator delete(block);
  M.heapBlocks.clear();
  M.heapBytes = 0;
}

ExitProcedure GetExitProc() {
  return M.exitProc;
}

void SetExitProc(ExitProcedure procedure) {
  M.exitProc = procedure;
}

void Terminate(std::uint8_t exitCode) {
  if (!M.terminating) {
    M.terminating = true;
    while (M.exitProc) {
      ExitProcedure procedure = M.exitProc;
      M.exitProc = nullptr;
      procedure();
    }
  }
  throw ProgramExit{exitCode};
}

void* HeapAllocate(std::size_t bytes) {
  if (bytes == 0) bytes = 1;
  if (M.heapBytes + bytes > kHeapLimitBytes) return nullptr;
  void* block = ::operator new(bytes, std::nothrow);
  if (!block) return nullptr;
  M.heapBlocks[block] = {M.heapSequence++, bytes};
  M.heapBytes += bytes;
  return block;
}

void HeapFree(void* block) {
  auto found = M.heapBlocks.find(block);
  if (found == M.heapBlocks.end()) return;
  M.heapBytes -= found->second.second;
  M.heapBlocks.erase(found);
  ::operator delete(block);
}

HeapMarker HeapMark() {
  return M.heapSequence;
}

void HeapRelease(HeapMarker mark) {
  for (auto it = M.heapBlocks.begin(); it != M.heapBlocks.end();) {
    if (it->second.first >= mark) {
      M.heapBytes -= it->second.second;
      ::operator delete(it->first);
      it = M.heapBlocks.erase(it);
    } else {
      ++it;
    }
  }
}

std::size_t HeapLiveBlocks() {
  return M.heapBlocks.size();
}

void SeedRandom(std::uint64_t seed) {
  M.rngState = seed;
}

std::uint32_t Random(std::uint32_t n) {
  std::uint32_t drawn = 0;
  if (n > 0) {
    // Rejection keeps every value equally likely: draws below the threshold
    // would make the low values more frequent than the high ones.
    const std::uint32_t threshold = static_cast<std::uint32_t>(-n) % n;
    std::uint32_t x;
    do {
      x = static_cast<std::uint32_t>(NextRandom64() >> 32);
    } while (x < threshold);
    drawn = x % n;
  }
  return M.randomHook ? M.randomHook(n, drawn) : drawn;
}

void SetRandomHook(RandomHook hook) {
  M.randomHook = std::move(hook);
}

}  // namespace pc
