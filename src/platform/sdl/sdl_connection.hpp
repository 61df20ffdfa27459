// The display server's connection, for a thread that waits on it together
// with descriptors of its own.
#pragma once

struct SDL_Window;

namespace pc::sdl {

// The descriptor of the X server connection the window was made on, or -1
// on other video drivers (they are waited for through SDL alone).
int DisplayConnectionFd(SDL_Window* window);

}  // namespace pc::sdl
