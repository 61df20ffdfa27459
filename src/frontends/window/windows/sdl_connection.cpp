// The window's system on Windows: SDL's own events, no connection to wait on.
#include "frontends/window/sdl_connection.hpp"

#include <windows.h>

namespace pc::sdl {

int DisplayConnectionFd(SDL_Window*) {
  return -1;
}

// Nothing is read from a connection on another thread.
QueuedEvents::QueuedEvents(SDL_Window*) {}

int QueuedEvents::Count() const {
  return 0;
}

// The keyboard's repeat as the control panel sets it: a delay of 0 to 3
// (250 ms to 1 s) and a speed of 0 to 31 (about 2.5 to 30 a second).
shared::KeyRepeat HeldKeyRepeat(SDL_Window*) {
  shared::KeyRepeat repeat;
  int delay = 0;
  DWORD speed = 0;
  if (SystemParametersInfoW(SPI_GETKEYBOARDDELAY, 0, &delay, 0)) {
    repeat.delayNanos = (250 + 250 * static_cast<std::int64_t>(delay)) * 1'000'000;
  }
  if (SystemParametersInfoW(SPI_GETKEYBOARDSPEED, 0, &speed, 0)) {
    const std::int64_t perSecondTimes10 = 25 + static_cast<std::int64_t>(speed) * (300 - 25) / 31;
    repeat.intervalNanos = 10'000'000'000 / perSecondTimes10;
  }
  return repeat;
}

// Windows paints a new window with its class's brush, which SDL leaves
// black: nothing to do.
void ShowBlackUntilDrawn(SDL_Window*) {}

}  // namespace pc::sdl
