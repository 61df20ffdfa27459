#include "frontends/window/sdl_probe.hpp"

#include <SDL.h>
#include <fcntl.h>
#include <glob.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

namespace pc::sdl {
namespace {

bool countSoftwareAsGpu = false;
bool askWithoutDevice = false;

bool IsSoftwareRasteriser(std::string_view glRenderer) {
  for (std::string_view name : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"}) {
    if (glRenderer.find(name) != std::string_view::npos) return true;
  }
  return false;
}

// In the child: a hidden window, an accelerated renderer, and the name of
// the OpenGL renderer behind it.
Accelerator Probe() {
  Accelerator verdict = Accelerator::Cpu;
  if (SDL_Init(SDL_INIT_VIDEO) != 0 || !IsDisplayDriver(SDL_GetCurrentVideoDriver())) return verdict;
  SDL_Window* window = SDL_CreateWindow("", 0, 0, 64, 64, SDL_WINDOW_HIDDEN);
  SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED) : nullptr;
  SDL_RendererInfo info{};
  if (renderer != nullptr && SDL_GetRendererInfo(renderer, &info) == 0) {
    verdict = Accelerator::Gpu;
    if (std::string_view(info.name).find("opengl") != std::string_view::npos) {
      using GetString = const unsigned char* (*)(unsigned);
      constexpr unsigned kGlRenderer = 0x1F01;
      auto get = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
      const unsigned char* name = get ? get(kGlRenderer) : nullptr;
      if (name == nullptr ||
          (IsSoftwareRasteriser(reinterpret_cast<const char*>(name)) && !countSoftwareAsGpu)) {
        verdict = Accelerator::Cpu;
      }
    }
  }
  return verdict;
}

void CloseFd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

// A GPU's OpenGL needs a device: a render node (every Mesa driver) or
// NVIDIA's own. Without one there is no GPU to find, and asking OpenGL would
// only start its software rasteriser (80 MB in the child, for nothing).
bool MayHaveGpu() {
  glob_t found{};
  const bool any = glob("/dev/dri/renderD*", 0, nullptr, &found) == 0 && found.gl_pathc > 0;
  globfree(&found);
  return any || access("/dev/nvidiactl", R_OK | W_OK) == 0;
}

}  // namespace

void AskWithoutGpuDevice(bool ask) {
  askWithoutDevice = ask;
}

void CountSoftwareOpenGlAsGpu(bool count) {
  countSoftwareAsGpu = count;
}

bool GpuProbe::Start() {
  if (!MayHaveGpu() && !askWithoutDevice && !countSoftwareAsGpu) return false;
  int release[2], verdict[2];
  if (pipe2(release, O_CLOEXEC) != 0) return false;
  if (pipe2(verdict, O_CLOEXEC) != 0) {
    close(release[0]);
    close(release[1]);
    return false;
  }
  const pid_t parent = getpid();
  child_ = fork();
  if (child_ < 0) {
    for (int fd : {release[0], release[1], verdict[0], verdict[1]}) close(fd);
    return false;
  }
  if (child_ == 0) {
    close(release[1]);
    close(verdict[0]);
    // It goes when the game goes, however the game ends.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(0);
    // The game's own signal handlers are not the probe's.
    for (int s : {SIGINT, SIGTERM, SIGHUP}) signal(s, SIG_DFL);
    char go = 0;
    ssize_t n;
    while ((n = read(release[0], &go, 1)) < 0 && errno == EINTR) {
    }
    if (n != 1) _exit(0);  // the game ended, or opened no window
    // The probe's complaints (no Wayland, no GPU) are not the program's.
    if (const int null = open("/dev/null", O_WRONLY); null >= 0) dup2(null, STDERR_FILENO);
    const char byte = static_cast<char>(Probe());
    [[maybe_unused]] const ssize_t written = write(verdict[1], &byte, 1);
    _exit(0);
  }
  close(release[0]);
  close(verdict[1]);
  releaseFd_ = release[1];
  verdictFd_ = verdict[0];
  return true;
}

bool GpuProbe::VerdictReady() const {
  pollfd fd{verdictFd_, POLLIN, 0};
  return poll(&fd, 1, 0) > 0;
}

void GpuProbe::Release() {
  if (releaseFd_ < 0) return;
  const char go = 1;
  [[maybe_unused]] const ssize_t n = write(releaseFd_, &go, 1);
  CloseFd(releaseFd_);
}

Accelerator GpuProbe::Finish() {
  char byte = static_cast<char>(Accelerator::Cpu);
  if (verdictFd_ >= 0) {
    ssize_t n;
    while ((n = read(verdictFd_, &byte, 1)) < 0 && errno == EINTR) {
    }
    if (n != 1) byte = static_cast<char>(Accelerator::Cpu);
  }
  Stop();
  return byte == static_cast<char>(Accelerator::Gpu) ? Accelerator::Gpu : Accelerator::Cpu;
}

void GpuProbe::Stop() {
  CloseFd(releaseFd_);
  CloseFd(verdictFd_);
  if (child_ > 0) {
    kill(child_, SIGKILL);
    while (waitpid(child_, nullptr, 0) < 0 && errno == EINTR) {
    }
    child_ = -1;
  }
}

}  // namespace pc::sdl
