// The renderer the window draws with, and why no display could be used.
#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include "frontends/window/sdl_probe.hpp"

namespace pc::sdl {

bool IsDisplayDriver(const char* driver) {
  return driver != nullptr && std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0;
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

std::string WhyNoDisplay(const std::string& reason) {
  // SDL goes on to an invisible driver without saying why the drivers of the
  // displays named failed: ask them by name for their reasons.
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
  return named.empty() ? reason : named;
}

}  // namespace pc::sdl
