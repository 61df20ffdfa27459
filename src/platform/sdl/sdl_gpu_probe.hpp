// Whether SDL's accelerated renderer runs on a real GPU, learned in a child
// process while the window is already up on the CPU path.
//
// A child because a software OpenGL, once started, keeps its threads and some
// 90 MB for the rest of the process even after its context is gone: only the
// child ever loads it. The child is forked before the program has any thread
// (fork copies only the calling thread) and waits until the window is shown,
// so its work never stands between the player and the window, nor competes
// with the window for the display server while it opens.
#pragma once

#include <sys/types.h>

namespace pc::sdl {

enum class GpuVerdict : char { Gpu = 'G', Cpu = 'C' };

class GpuProbe {
 public:
  GpuProbe() = default;
  ~GpuProbe() { Stop(); }
  GpuProbe(const GpuProbe&) = delete;
  GpuProbe& operator=(const GpuProbe&) = delete;

  // Forks the child, which waits for Release. Call while the process has one
  // thread. False when no child could be made (the CPU path stays).
  bool Start();
  // Lets the child begin.
  void Release();
  // Becomes readable when the verdict is there (or the child has ended).
  int VerdictFd() const { return verdictFd_; }
  // Reads the verdict, waiting for it, and reaps the child. Cpu when the
  // child gave none.
  GpuVerdict Finish();
  // Ends a child still at work and reaps it.
  void Stop();

 private:
  pid_t child_ = -1;
  int releaseFd_ = -1;
  int verdictFd_ = -1;
};

// For the tests: counts a software OpenGL as a GPU, so the switch to the
// accelerated renderer can be seen on a machine without one. Before Start.
void CountSoftwareOpenGlAsGpu(bool count);

}  // namespace pc::sdl
