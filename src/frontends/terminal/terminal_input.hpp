// Bytes from a terminal (or a redirected standard input) as DOS keyboard
// codes: escape sequences of the cursor and function keys become 0 and the
// key's scan code, control bytes their control keys.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "frontends/shared/host_keys.hpp"
#include "platform/machine.hpp"

namespace pc::term {

// The terminal's focus reports (CSI I, CSI O, asked for with CSI ? 1004 h)
// come out among the keys as keys of this scan code, which no key has:
// character 1 when the focus came, 0 when it went.
inline constexpr std::uint8_t kFocusScan = 0xFF;
constexpr bool IsFocusReport(const Key& key) {
  return key.scan == kFocusScan;
}

// The kitty keyboard protocol's enhancements the terminal is asked for
// (CSI > 27 u): keys told apart from the bytes they used to share (1), with
// their event types (2: press, repeat, release), every key as an escape
// code (8, so letters repeat and go up too) and the text it types (16).
inline constexpr int kKittyKeyboardFlags = 1 | 2 | 8 | 16;

class InputDecoder {
 public:
  // The terminal reports keys with the kitty keyboard protocol's event types:
  // its keys are presses, repeats and releases. Otherwise (and for bytes
  // that come without a sequence, a paste) every key is typed as such.
  void SetKeyEvents(bool on) { keyEvents_ = on; }
  // The player's keys (host_keys.hpp), given the game's key they were
  // chosen for. Without key events (no kitty keyboard protocol) the keypad
  // is seen only as the characters it types; KeypadNote says what that
  // changes, or is empty.
  void Choose(const shared::KeyMap& keys);
  std::string KeypadNote() const { return keyEvents_ ? std::string() : note_; }
  // Decodes what can be decoded of the bytes so far. An escape byte that may
  // begin a sequence is held back until more bytes arrive or Flush is called.
  void Feed(const char* bytes, std::size_t count, std::vector<Key>& out);
  // No more bytes came in time for a key: a lone Esc held back is the Esc
  // key (and the bytes after it are keys of their own). A sequence already
  // begun (Esc [ or Esc _ and more) is held on: only a terminal's reply
  // comes in pieces, and its tail must not be typed as keys.
  void Flush(std::vector<Key>& out);
  // The reply's time is up too (or the input ended): nothing is held.
  void FlushAll(std::vector<Key>& out);
  bool Holding() const { return !pending_.empty(); }
  // What is held is a sequence begun, not a lone Esc.
  bool HoldingSequence() const;
  std::size_t HeldBytes() const { return pending_.size(); }

 private:
  enum class Until { MoreBytes, KeyTimeout, End };
  void Decode(Until until, std::vector<Key>& out);
  std::string pending_;
  int skipContinuation_ = 0;  // bytes of a UTF-8 character still to drop
  bool keyEvents_ = false;
  shared::KeyMap keys_{}, folded_{};
  std::string note_;
};

}  // namespace pc::term
