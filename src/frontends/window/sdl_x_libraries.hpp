// The window's X handles and X's libraries as SDL loaded them, for the few
// Xlib calls the window makes itself (sdl_connection.cpp defines them). Free
// of Xlib's own headers and of the game's, so either side may include it.
#pragma once

struct SDL_Window;

namespace pc::sdl {

// The window's X display (an Xlib Display*) and X window; nulls on other
// video drivers.
struct XWindowHandles {
  void* display = nullptr;
  unsigned long window = 0;
};
XWindowHandles XHandlesOf(SDL_Window* window);

// A function of one of X's libraries that SDL has loaded ("libX11.so.6",
// "libXext.so.6"), which stays loaded while SDL's window is up: the game
// links none of them. Null when the library is not loaded (off X).
void* LoadedFunction(const char* library, const char* name);

}  // namespace pc::sdl
