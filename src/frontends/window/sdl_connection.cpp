// Kept apart: SDL's window-system header brings in Xlib's macros.
#include "frontends/window/sdl_connection.hpp"

#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>

#include <cstdint>

#include "frontends/window/sdl_x_libraries.hpp"
#include "host/host_clock.hpp"

namespace pc::sdl {

// Off X the handles are returned as constructed; callers take a null display as no X window.
XWindowHandles XHandlesOf(SDL_Window* window) {
  XWindowHandles handles;
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  // SDL reads this version to know the struct's layout, and the call fails if it is not filled in
  // first.
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11 &&
      info.info.x11.display != nullptr) {
    handles = {info.info.x11.display, info.info.x11.window};
  }
#else
  (void)window;
#endif
  return handles;
}

void* LoadedFunction(const char* library, const char* name) {
#if defined(SDL_VIDEO_DRIVER_X11)
  // RTLD_NOLOAD finds the library only if the process already has it, so nothing is loaded here.
  // dlclose gives back just the reference this dlopen took; the function stays valid while whoever
  // loaded the library keeps it.
  void* handle = dlopen(library, RTLD_NOW | RTLD_NOLOAD);
  if (handle == nullptr) return nullptr;
  void* function = dlsym(handle, name);
  dlclose(handle);
  return function;
#else
  (void)library;
  (void)name;
  return nullptr;
#endif
}

namespace {

#if defined(SDL_VIDEO_DRIVER_X11)
// The window's X display and window, and one function of the Xlib; no
// function off X.
struct Xlib {
  ::Display* display = nullptr;
  ::Window window = 0;
  void* function = nullptr;
};

// A null function covers both failures, no X window and no such function, so callers test that
// alone.
Xlib FindXlib(SDL_Window* window, const char* function) {
  const XWindowHandles x = XHandlesOf(window);
  if (x.display == nullptr) return {};
  return {static_cast<::Display*>(x.display), x.window, LoadedFunction("libX11.so.6", function)};
}
#endif

}  // namespace

int DisplayConnectionFd(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  const XWindowHandles x = XHandlesOf(window);
  // ConnectionNumber is an Xlib macro that reads the display's structure, so no function has to be
  // looked up.
  if (x.display != nullptr) return ConnectionNumber(static_cast<::Display*>(x.display));
#else
  (void)window;
#endif
  return -1;
}

QueuedEvents::QueuedEvents(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  const Xlib xlib = FindXlib(window, "XEventsQueued");
  // count_ stays null here, which Count answers with 0.
  if (xlib.function == nullptr) return;
  display_ = xlib.display;
  count_ = reinterpret_cast<int (*)(void*, int)>(xlib.function);
#else
  (void)window;
#endif
}

int QueuedEvents::Count() const {
  constexpr int kQueuedAlready = 0;  // no reading, no flushing
  return count_ != nullptr ? count_(display_, kQueuedAlready) : 0;
}

void ShowBlackUntilDrawn(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  const Xlib xlib = FindXlib(window, "XSetWindowBackground");
  if (xlib.function == nullptr) return;
  using SetBackground = int (*)(::Display*, ::Window, unsigned long);
  // Sets what the server paints at later exposures and repaints nothing now, so it must precede
  // showing the window to cover its first appearance.
  reinterpret_cast<SetBackground>(xlib.function)(xlib.display, xlib.window,
                                                 BlackPixel(xlib.display, DefaultScreen(xlib.display)));
#else
  (void)window;
#endif
}

shared::KeyRepeat HeldKeyRepeat(SDL_Window* window) {
  shared::KeyRepeat repeat;
#if defined(SDL_VIDEO_DRIVER_X11)
  const Xlib xlib = FindXlib(window, "XkbGetAutoRepeatRate");
  if (xlib.function == nullptr) return repeat;
  using GetRepeat = int (*)(::Display*, unsigned, unsigned*, unsigned*);
  constexpr unsigned kCoreKeyboard = 0x0100;  // XkbUseCoreKbd
  unsigned delay = 0, interval = 0;
  // The call returns 0 on failure. X gives both values in milliseconds, so a delay of 500 becomes
  // 500 * kMillis; a zero in either keeps the defaults for both.
  if (reinterpret_cast<GetRepeat>(xlib.function)(xlib.display, kCoreKeyboard, &delay, &interval) != 0 &&
      delay > 0 && interval > 0) {
    repeat = {delay * host::kMillis, interval * host::kMillis};
  }
#else
  (void)window;
#endif
  return repeat;
}

}  // namespace pc::sdl
