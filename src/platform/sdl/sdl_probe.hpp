// Which way the window's picture is drawn: SDL's accelerated renderer on a
// real GPU, the window's own pixels on a CPU-emulated one.
#pragma once

#include <string>

struct SDL_Renderer;
struct SDL_Window;

namespace pc::sdl {

enum class Accelerator : char { NoDisplay = 'N', Gpu = 'G', Cpu = 'C' };

// Whether SDL's video driver shows anything (not the offscreen or dummy one).
bool IsDisplayDriver(const char* driver);

// Whether SDL's accelerated renderer really runs on a GPU; NoDisplay when
// SDL finds no display anyone can see, with SDL's reason in *whyNot.
Accelerator ProbeAccelerator(std::string* whyNot = nullptr);

// The renderer for the window, or nullptr when the picture goes into the
// window's own pixels.
SDL_Renderer* CreateRenderer(SDL_Window* window, Accelerator accelerator);

}  // namespace pc::sdl
