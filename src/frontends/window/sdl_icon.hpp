// The window's icon, the same picture as the desktop entry's.
#pragma once

#include <SDL.h>

namespace pc::sdl {
// Leaves the window as it is when the program was built without the icon.
void SetWindowIcon(SDL_Window* window);
}  // namespace pc::sdl
