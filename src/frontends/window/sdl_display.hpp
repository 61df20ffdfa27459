// The window's display thread: it owns everything SDL (the window, its
// events and the presents), takes the pictures the program's thread hands
// over and sends it the keys typed.
#pragma once

#include <future>
#include <memory>

#include "frontends/window/sdl_exchange.hpp"
#include "frontends/window/sdl_probe.hpp"

namespace pc::sdl {

// The display thread's whole life: opens the window, says through opened
// whether it could, then shows pictures and forwards events until the
// exchange says quit, and closes the window. With a probe (none when
// SDL_RENDER_DRIVER names the renderer) it starts on the CPU path, lets the
// probe begin after its first present and takes the GPU's renderer when
// the probe finds one.
void RunDisplay(Exchange& exchange, std::unique_ptr<GpuProbe> probe, std::promise<bool> opened);

// From the program's thread, with the exchange's picture ready: while the
// display thread sleeps, a change of a few tiles in the colours already
// shown (with anySize, any change: a fade step) is scaled and presented on
// the calling thread, at once, rather than after waking the display thread
// for it. A display thread about to sleep (it has just sent a key) is
// waited for a fraction of a millisecond. False when it stays busy or the
// change is more than that; it must then be woken as usual.
bool PresentHere(Exchange& exchange, std::int64_t now, bool anySize);

}  // namespace pc::sdl
