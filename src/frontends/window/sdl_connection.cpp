// Kept apart: SDL's window-system header brings in Xlib's macros.
#include "frontends/window/sdl_connection.hpp"

#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>

#include <cstdint>

#include "host/host_clock.hpp"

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

void ShowBlackUntilDrawn(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11 ||
      info.info.x11.display == nullptr) {
    return;
  }
  // SDL loads Xlib itself; the game does not link it.
  void* xlib = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
  if (xlib == nullptr) return;
  using SetBackground = int (*)(::Display*, ::Window, unsigned long);
  if (auto set = reinterpret_cast<SetBackground>(dlsym(xlib, "XSetWindowBackground"))) {
    set(info.info.x11.display, info.info.x11.window,
        BlackPixel(info.info.x11.display, DefaultScreen(info.info.x11.display)));
  }
  dlclose(xlib);
#else
  (void)window;
#endif
}

host::KeyRepeat HeldKeyRepeat(SDL_Window* window) {
  host::KeyRepeat repeat;
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11 ||
      info.info.x11.display == nullptr) {
    return repeat;
  }
  // From the Xlib SDL has loaded, as above.
  void* xlib = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
  if (xlib == nullptr) return repeat;
  using GetRepeat = int (*)(::Display*, unsigned, unsigned*, unsigned*);
  constexpr unsigned kCoreKeyboard = 0x0100;  // XkbUseCoreKbd
  unsigned delay = 0, interval = 0;
  if (auto get = reinterpret_cast<GetRepeat>(dlsym(xlib, "XkbGetAutoRepeatRate"));
      get != nullptr && get(info.info.x11.display, kCoreKeyboard, &delay, &interval) != 0 && delay > 0 &&
      interval > 0) {
    repeat = {delay * host::kMillis, interval * host::kMillis};
  }
  dlclose(xlib);
#else
  (void)window;
#endif
  return repeat;
}

}  // namespace pc::sdl
