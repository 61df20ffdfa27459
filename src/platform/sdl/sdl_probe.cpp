#include "platform/sdl/sdl_probe.hpp"

#include <SDL.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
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

// The longest reason the probe passes on; well within one atomic pipe write.
constexpr std::size_t kMaxReason = 400;

bool IsSoftwareRasteriser(std::string_view glRenderer) {
  for (std::string_view name : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"}) {
    if (glRenderer.find(name) != std::string_view::npos) return true;
  }
  return false;
}

}  // namespace

bool IsDisplayDriver(const char* driver) {
  return driver != nullptr && std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0;
}

// Asked in a child process: a software OpenGL, once started, keeps its
// threads and much of its memory for the rest of the process even after its
// context is gone (docs/PERFORMANCE.md, "Start-up and memory", has the
// probe's cost).
Accelerator ProbeAccelerator(std::string* whyNot) {
  int fds[2];
  if (pipe(fds) != 0) return Accelerator::Cpu;
  const pid_t child = fork();
  if (child < 0) {
    close(fds[0]);
    close(fds[1]);
    return Accelerator::Cpu;
  }
  if (child == 0) {
    close(fds[0]);
    // The probe's complaints (no Wayland, no GPU) are not the program's.
    if (const int null = open("/dev/null", O_WRONLY); null >= 0) dup2(null, STDERR_FILENO);
    Accelerator verdict = Accelerator::NoDisplay;
    std::string why;
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
      why = SDL_GetError();
    } else if (!IsDisplayDriver(SDL_GetCurrentVideoDriver())) {
      why.append("SDL's video driver '").append(SDL_GetCurrentVideoDriver()).append("' shows nothing");
    } else {
      verdict = Accelerator::Cpu;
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
          if (name == nullptr || IsSoftwareRasteriser(reinterpret_cast<const char*>(name))) {
            verdict = Accelerator::Cpu;
          }
        }
      }
    }
    if (verdict == Accelerator::NoDisplay) {
      // SDL goes on to an invisible driver without saying why the drivers
      // of the displays named failed: ask them by name for their reasons.
      SDL_Quit();
      std::string named;
      for (const auto& [driver, variable] :
           {std::pair{"x11", "DISPLAY"}, std::pair{"wayland", "WAYLAND_DISPLAY"}}) {
        const char* value = std::getenv(variable);
        if (value == nullptr || *value == 0) continue;
        if (SDL_VideoInit(driver) == 0) {
          SDL_VideoQuit();
          continue;
        }
        if (!named.empty()) named.append("; ");
        named.append(SDL_GetError()).append(" (").append(variable).append("=").append(value).append(")");
      }
      if (!named.empty()) why = named;
    }
    // The verdict, then the reason; one write, so that one read takes both.
    std::string message(1, static_cast<char>(verdict));
    message.append(why, 0, kMaxReason);
    [[maybe_unused]] const ssize_t n = write(fds[1], message.data(), message.size());
    _exit(0);
  }
  close(fds[1]);
  char message[kMaxReason + 1];
  char byte = static_cast<char>(Accelerator::Cpu);
  pollfd fd{fds[0], POLLIN, 0};
  const ssize_t got = poll(&fd, 1, 5000) == 1 ? read(fds[0], message, sizeof message) : -1;
  if (got < 1) {
    kill(child, SIGKILL);
  } else {
    byte = message[0];
    if (whyNot != nullptr) whyNot->assign(message + 1, static_cast<std::size_t>(got - 1));
  }
  close(fds[0]);
  while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
  }
  return static_cast<Accelerator>(byte);
}

// How the picture reaches the window. On a GPU, SDL's accelerated renderer
// scales even a large fullscreen picture for free. Without one, that renderer
// is OpenGL emulated on the CPU (llvmpipe: under Xvfb, in a VM, over remote
// X), which costs a large part of a core and much memory at 70 presents a
// second. There the picture is scaled on the CPU straight into the window's
// own pixels, which SDL hands to the X server without its framebuffer
// emulation: no renderer at all, and cheaper than SDL's software renderer,
// whose smooth scaling is slow (docs/PERFORMANCE.md, "CPU under Xvfb"). A
// renderer named in SDL_RENDER_DRIVER is taken as it stands. Vsync stays
// off: the display thread paces itself.
SDL_Renderer* CreateRenderer(SDL_Window* window, Accelerator accelerator) {
  SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
  const char* chosen = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
  if (chosen != nullptr && *chosen != 0) {
    if (std::string_view(chosen) == "software") {
      SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
    }
    return SDL_CreateRenderer(window, -1, 0);
  }
  if (accelerator == Accelerator::Gpu) return SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
  return nullptr;  // the window's own pixels
}

}  // namespace pc::sdl
