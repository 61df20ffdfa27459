// A key as the machine takes it from a front end, a record or a script.
#pragma once

#include <cstdint>

namespace pc {

// What the host saw of a key. A host that tells a key going down from its
// own auto-repeat and from the key going up says so, and the keyboard's
// repeat setting decides what the PC gets; a host that cannot tell (a
// terminal without key events) or a record being played again hands over
// keystrokes as such.
enum class KeyAction : std::uint8_t {
  Typed,    // a keystroke: always typed, never repeated by the keyboard
  Press,    // the key went down
  Repeat,   // the host's auto-repeat of a key held down
  Release,  // the key went up; scan 0: every key (the focus went elsewhere)
};

// One key as the keyboard controller and BIOS deliver it. A key without a
// character has ascii 0 and is read as 0, then its scan code.
struct Key {
  std::uint8_t ascii = 0;
  std::uint8_t scan = 0;
  bool ctrlBreak = false;  // Ctrl+Break: raises the break flag, not a buffered key
  KeyAction action = KeyAction::Typed;
};

// A key without a character (a cursor or function key, Alt with a key): read
// as 0, then its scan code. Every front end makes its keys so.
constexpr Key ExtendedKey(std::uint8_t scan) {
  return Key{0, scan, false};
}

// Every key up at once, for a host that will send no key-up events (the
// window lost the focus).
inline constexpr Key kAllKeysUp{0, 0, false, KeyAction::Release};

}  // namespace pc
