// Which way the window's picture is drawn: SDL's accelerated renderer on a
// real GPU, the window's own pixels on a CPU-emulated one.
//
// The window opens at once on the CPU path; whether a real GPU is there is
// learned meanwhile by a child process, and the display thread switches to
// the accelerated renderer when it is. A child because a software OpenGL,
// once started, keeps its threads and some 90 MB for the rest of the process
// even after its context is gone: only the child ever loads it. It is forked
// while the program has one thread (fork copies only the calling thread) and
// starts its work only once the window shows its first picture, so it never
// stands between the player and the window nor competes with the window for
// the display server while it opens. Asking first and opening after cost
// some 130 ms of every start (docs/PERFORMANCE.md). Without a GPU device
// there is no child at all.
#pragma once

#include <sys/types.h>

#include <string>

struct SDL_Renderer;
struct SDL_Window;

namespace pc::sdl {

enum class Accelerator : char { Gpu = 'G', Cpu = 'C' };

// Whether SDL's video driver shows anything (not the offscreen or dummy one).
bool IsDisplayDriver(const char* driver);

// Why no display could be used, after SDL failed to start its video or
// started an invisible driver (reason says which); SDL's video is stopped.
std::string WhyNoDisplay(const std::string& reason);

// The renderer named in SDL_RENDER_DRIVER, or for a GPU the accelerated
// one; nullptr when the picture goes into the window's own pixels.
SDL_Renderer* CreateRenderer(SDL_Window* window, Accelerator accelerator);

// The child that finds out whether SDL's accelerated renderer runs on a GPU.
class GpuProbe {
 public:
  GpuProbe() = default;
  ~GpuProbe() { Stop(); }
  GpuProbe(const GpuProbe&) = delete;
  GpuProbe& operator=(const GpuProbe&) = delete;

  // Forks the child, which waits for Release. Call while the process has one
  // thread. False when there is no GPU device to ask about or no child could
  // be made: the CPU path stays.
  bool Start();
  bool Running() const { return verdictFd_ >= 0; }
  // Lets the child begin (once; later calls do nothing).
  void Release();
  // Readable once the verdict is there or the child has ended.
  int VerdictFd() const { return verdictFd_; }
  // Whether it is readable now.
  bool VerdictReady() const;
  // Reads the verdict, waiting for it, and reaps the child. Cpu when the
  // child gave none.
  Accelerator Finish();
  // Ends a child still at work and reaps it.
  void Stop();

 private:
  pid_t child_ = -1;
  int releaseFd_ = -1;
  int verdictFd_ = -1;
};

// For the tests, before Start: asks even without a GPU device, so the child
// can be seen at work on a machine without one; and counts a software OpenGL
// as a GPU (asking then too), so the switch to the accelerated renderer can.
void AskWithoutGpuDevice(bool ask);
void CountSoftwareOpenGlAsGpu(bool count);

}  // namespace pc::sdl
