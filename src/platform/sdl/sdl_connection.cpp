// Kept apart: SDL's window-system header brings in Xlib's macros.
#include "platform/sdl/sdl_connection.hpp"

#include <SDL.h>
#include <SDL_syswm.h>

namespace pc::sdl {

int DisplayConnectionFd(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11 &&
      info.info.x11.display != nullptr) {
    return ConnectionNumber(info.info.x11.display);
  }
#else
  (void)window;
#endif
  return -1;
}

}  // namespace pc::sdl
