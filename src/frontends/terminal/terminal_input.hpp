// Bytes from a terminal (or a redirected standard input) as DOS keyboard
// codes: escape sequences of the cursor and function keys become 0 and the
// key's scan code, control bytes their control keys.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/machine.hpp"

namespace pc::term {

class InputDecoder {
 public:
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
};

}  // namespace pc::term
