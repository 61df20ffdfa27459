// When the window is away, which holds the machine still (and, once it is
// back, until a key: platform/away_hold.hpp), and what its title says.
//
// The PC holds while its window is minimised or hidden, and while the window
// has lost the keyboard focus after having had it, unless told not to: a
// window that never got the focus (an X server without a window manager)
// never holds for that. A window being closed never holds, so the close
// reaches the program.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>

namespace pc::sdl {

struct Presence {
  bool pauseWhenInactive = true;
  bool minimised = false;
  bool hidden = false;
  bool focused = false;
  bool everFocused = false;
  bool closing = false;
};

// Takes a window event into account; false when it is none of presence's.
bool NoteWindowEvent(Presence& presence, std::uint8_t windowEvent);
bool Holds(const Presence& presence);

inline constexpr const char* kTitle = "Zirkovan";

// The window's title: a notice (a screenshot saved) while it lasts, else
// whether the machine holds.
std::string WindowTitle(bool held, const std::string& notice);

}  // namespace pc::sdl
