// The display server's connection, for a thread that waits on it together
// with descriptors of its own.
#pragma once

#include "frontends/shared/gamepad_keys.hpp"

struct SDL_Window;

namespace pc::sdl {

// The descriptor of the X server connection the window was made on, or -1
// on other video drivers (they are waited for through SDL alone).
int DisplayConnectionFd(SDL_Window* window);

// Counts the events already read from the window's X connection but not yet
// handled (Xlib's queue). A present made on another thread reads the server's
// reply and may read events with it, which poll() on the connection then
// never reports. Counts none on other video drivers.
class QueuedEvents {
 public:
  explicit QueuedEvents(SDL_Window* window);
  int Count() const;

 private:
  void* display_ = nullptr;
  int (*count_)(void*, int) = nullptr;
};

// The delay and rate at which a held key repeats in the window, as the X
// server's keyboard sets them; the usual desktop values elsewhere.
shared::KeyRepeat HeldKeyRepeat(SDL_Window* window);

// Makes the X server paint the window black whenever it shows a part the
// window has not drawn, such as the whole window at the moment it is mapped,
// before its first present: the first picture is then the text screen's
// first frame (black), never what lay under the window. Does nothing on
// other video drivers.
void ShowBlackUntilDrawn(SDL_Window* window);

}  // namespace pc::sdl
