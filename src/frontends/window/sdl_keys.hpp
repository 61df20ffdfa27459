// SDL keyboard events as DOS keyboard codes. Keys with a character come
// from text input (so the layout applies); the rest from key presses.
#pragma once

#include <SDL.h>

#include <array>
#include <cstdint>
#include <optional>

#include "frontends/shared/host_keys.hpp"
#include "platform/machine.hpp"

namespace pc::sdl {

// The PC scan code of a physical key (0 for keys the PC had no code for).
std::uint8_t PcScanCode(SDL_Scancode scancode);

// The DOS code of a key press that types no character through text input:
// Enter, Esc, Backspace, Tab, the cursor and function keys, Ctrl and Alt
// combinations, Ctrl+Break. Nothing for keys whose character arrives as text.
std::optional<Key> TranslateKeyDown(SDL_Scancode scancode, SDL_Keycode sym, std::uint16_t mod);

// Whether the key press is the window's own: Alt+Enter or F11 (fullscreen).
bool IsFullscreenToggle(SDL_Keycode sym, std::uint16_t mod);

// Printable ASCII characters of a text input event, each with the scan code
// of the key that typed it; other characters are dropped. Returns how many
// keys were written to out.
int TranslateText(const char* utf8, std::uint8_t scan, Key* out, int capacity);

// Pairs key presses with the text events SDL sends after them. A text event
// belongs to the press before it: it takes that key's scan code, and it is
// dropped when the press has already given its code (Enter, a Ctrl or Alt
// combination, the fullscreen toggle).
class KeyEvents {
 public:
  struct Press {
    std::optional<Key> key;         // the press's own code, if it has one
    bool toggleFullscreen = false;  // the window's key, first press (not a repeat)
  };
  // The player's keys, which give the game's key they were chosen for
  // (without Ctrl or Alt; with Num Lock on or off).
  void Choose(const shared::KeyMap& keys) { keys_ = keys; }
  Press KeyDown(SDL_Scancode scancode, SDL_Keycode sym, std::uint16_t mod, bool repeat);
  // The keys of a text event, as TranslateText gives them, marked as the
  // press they belong to (Press or Repeat).
  int Text(const char* utf8, Key* out, int capacity);
  // The key going up, so the keyboard stops repeating it.
  std::optional<Key> KeyUp(SDL_Scancode scancode) const;

 private:
  std::uint8_t textScan_ = 0;
  KeyAction textAction_ = KeyAction::Typed;
  std::array<std::uint8_t, SDL_NUM_SCANCODES> downScan_{};  // each key's code while it is down
  bool textTaken_ = false;
  shared::KeyMap keys_{};
};

// The host key (host_keys.hpp) a physical key is.
shared::HostKey HostKeyOf(SDL_Scancode scancode);

}  // namespace pc::sdl
