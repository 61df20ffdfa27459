// The window's presence as SDL reports it.
#include "frontends/window/sdl_away.hpp"

#include "platform/away_hold.hpp"

namespace pc::sdl {

bool NoteWindowEvent(Presence& p, std::uint8_t windowEvent) {
  switch (windowEvent) {
    case SDL_WINDOWEVENT_MINIMIZED:
      p.minimised = true;
      return true;
    case SDL_WINDOWEVENT_RESTORED:
    // Maximised counts as back too: a window shown large is no longer minimised.
    case SDL_WINDOWEVENT_MAXIMIZED:
      p.minimised = false;
      return true;
    case SDL_WINDOWEVENT_HIDDEN:
      p.hidden = true;
      return true;
    case SDL_WINDOWEVENT_SHOWN:
      p.hidden = false;
      return true;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      // everFocused is not cleared when the focus goes, which lets Holds tell a lost focus from
      // one that never came.
      p.focused = p.everFocused = true;
      return true;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      p.focused = false;
      return true;
    case SDL_WINDOWEVENT_CLOSE:
      p.closing = true;
      return true;
    default:
      return false;
  }
}

bool Holds(const Presence& p) {
  // Tested first, so that closing overrides minimised and hidden as well as the focus.
  if (p.closing) return false;
  if (p.minimised || p.hidden) return true;
  return p.pauseWhenInactive && p.everFocused && !p.focused;
}

std::string WindowTitle(bool held, const std::string& notice) {
  // A notice hides the held state until it is empty again.
  if (!notice.empty()) return std::string(kTitle) + " - " + notice;
  return held ? std::string(kTitle) + " - " + HeldNotice() : kTitle;
}

}  // namespace pc::sdl
