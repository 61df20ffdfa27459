// Kept apart: SDL's window-system header brings in Xlib's macros.
#include "platform/sdl/sdl_connection.hpp"

#include <SDL.h>
#include <SDL_syswm.h>
#if defined(SDL_VIDEO_DRIVER_X11) && defined(ZK_HAVE_X11)
#include <X11/XKBlib.h>
#endif

namespace pc::sdl {

// Gets the window's native X11 display through SDL and takes from it the connection's descriptor
// or the key repeat timing. On another video driver the functions return -1 or a default
// KeyRepeat.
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

host::KeyRepeat HeldKeyRepeat(SDL_Window* window) {
  host::KeyRepeat repeat;
#if defined(SDL_VIDEO_DRIVER_X11) && defined(ZK_HAVE_X11)
  SDL_SysWMinfo info;
  // SDL checks this version before filling info, so it must be set first.
  SDL_VERSION(&info.version);
  unsigned delay = 0, interval = 0;
  if (SDL_GetWindowWMInfo(window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11 &&
      info.info.x11.display != nullptr &&
      XkbGetAutoRepeatRate(info.info.x11.display, XkbUseCoreKbd, &delay, &interval) && delay > 0 &&
      interval > 0) {
    constexpr std::int64_t kMs = 1'000'000;
    // X reports milliseconds: a delay of 500 becomes 500,000,000 nanoseconds.
    repeat = {delay * kMs, interval * kMs};
  }
#else
  (void)window;
#endif
  return repeat;
}

}  // namespace pc::sdl
