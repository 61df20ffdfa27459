#include "frontends/terminal/terminal_input.hpp"

#include <algorithm>
#include <array>

#include "frontends/shared/chosen_keys.hpp"
#include "platform/pc_scancodes.hpp"

namespace pc::term {
namespace {

// Held back at most this long waiting for the rest; beyond it the bytes are
// dropped, so no input can make the decoder grow.
constexpr std::size_t kMaxSequence = 64;
constexpr std::size_t kMaxString = 4096;

// The key of a single byte outside any sequence (Esc starts one).
bool ByteKey(unsigned char c, Key& key) {
  if (c == 0) {
    key = ExtendedKey(0x03);  // Ctrl+2 / Ctrl+@
    return true;
  }
  if (c == 27 || c > 0x7F) return false;
  // Most terminals send 127 for Backspace; the program reads 8.
  key = Key{c == 127 ? std::uint8_t{8} : c, scan::ForByte(c), false};
  return true;
}

// Final byte of an SS3 sequence (Esc O x) or of a CSI sequence without a
// number (Esc [ x).
std::uint8_t LetterKey(char c) {
  switch (c) {
    case 'A':
      return scan::kUp;
    case 'B':
      return scan::kDown;
    case 'C':
      return scan::kRight;
    case 'D':
      return scan::kLeft;
    case 'H':
      return scan::kHome;
    case 'F':
      return scan::kEnd;
    case 'E':
      return scan::kCentre;
    case 'P':
      return scan::kF1;
    case 'Q':
      return scan::kF1 + 1;
    case 'R':
      return scan::kF1 + 2;
    case 'S':
      return scan::kF1 + 3;
    default:
      return 0;
  }
}

// Esc [ n ~
std::uint8_t TildeKey(int n) {
  switch (n) {
    case 1:
    case 7:
      return scan::kHome;
    case 2:
      return scan::kInsert;
    case 3:
      return scan::kDelete;
    case 4:
    case 8:
      return scan::kEnd;
    case 5:
      return scan::kPageUp;
    case 6:
      return scan::kPageDown;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
      return static_cast<std::uint8_t>(scan::kF1 + n - 11);
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
      return static_cast<std::uint8_t>(scan::kF1 + 5 + n - 17);
    case 23:
      return scan::kF11;
    case 24:
      return scan::kF12;
    default:
      return 0;
  }
}

// A key of the kitty keyboard protocol, CSI code ; modifiers : event ;
// text u: the code of the key's unshifted character, or of a functional key
// (57344 and up: the keypad, the modifier keys themselves), 1 + Shift 1,
// Alt 2, Ctrl 4, and the character it types. False: no key the PC has.
bool KittyKey(int code, int modifiers, int text, Key& key) {
  const int held = modifiers > 0 ? modifiers - 1 : 0;
  const bool shift = (held & 1) != 0, alt = (held & 2) != 0, ctrl = (held & 4) != 0;
  auto extended = [&](std::uint8_t scanCode) {
    key = ExtendedKey(ctrl ? scan::WithCtrl(scanCode) : scanCode);
    return true;
  };
  // The keypad's keys, as the main keys they stand for.
  constexpr std::uint8_t kKeypadMoves[] = {scan::kLeft,   scan::kRight,    scan::kUp,   scan::kDown,
                                           scan::kPageUp, scan::kPageDown, scan::kHome, scan::kEnd,
                                           scan::kInsert, scan::kDelete};
  if (code >= 57417 && code <= 57426) return extended(kKeypadMoves[code - 57417]);
  if (code == 57427) return extended(scan::kCentre);
  if (code >= 57399 && code <= 57408) code = '0' + (code - 57399);
  constexpr char kKeypadSigns[] = "./*-+\r=";
  if (code >= 57409 && code <= 57415) code = static_cast<unsigned char>(kKeypadSigns[code - 57409]);
  if (code == 27) {
    key = Key{27, scan::kEsc, false};
    return true;
  }
  if (code == 13 || code == 9 || code == 127) return ByteKey(static_cast<unsigned char>(code), key);
  if (code < 32 || code > 126) return false;
  auto c = static_cast<char>(code);
  if (ctrl && c >= 'a' && c <= 'z') {
    key = Key{static_cast<std::uint8_t>(c & 0x1F), scan::ForAscii(c), false};
    return true;
  }
  if (alt) {
    if (const std::uint8_t altScan = scan::ForAscii(c)) {
      key = ExtendedKey(altScan);
      return true;
    }
  }
  if (text >= 32 && text <= 126) {
    c = static_cast<char>(text);
  } else if (shift && c >= 'a' && c <= 'z') {
    c = static_cast<char>(c - 'a' + 'A');
  }
  // The scan code of the key itself, so its release gives the same one.
  key = Key{static_cast<std::uint8_t>(c), scan::ForAscii(static_cast<char>(code)), false};
  return true;
}

// The host key of a kitty key without Ctrl or Alt: the keypad's apart, by
// the PC code of the keypad key (its moves with Num Lock off are the same
// keys as its digits), the others by their character's key. 0 for none.
shared::HostKey KittyHostKey(int code, int modifiers) {
  const int held = modifiers > 0 ? modifiers - 1 : 0;
  if ((held & 6) != 0) return 0;
  constexpr std::uint8_t kKeypadDigits[] = {0x52, 0x4F, 0x50, 0x51, 0x4B, 0x4C, 0x4D, 0x47, 0x48, 0x49};
  constexpr std::uint8_t kKeypadSigns[] = {0x53, 0x35, 0x37, 0x4A, 0x4E};  // . / * - +
  constexpr std::uint8_t kKeypadMoves[] = {0x4B, 0x4D, 0x48, 0x50, 0x49, 0x51, 0x47, 0x4F, 0x52, 0x53, 0x4C};
  if (code >= 57399 && code <= 57408) return shared::kKeypad + kKeypadDigits[code - 57399];
  if (code >= 57409 && code <= 57413) return shared::kKeypad + kKeypadSigns[code - 57409];
  if (code >= 57417 && code <= 57427) return shared::kKeypad + kKeypadMoves[code - 57417];
  if (code >= 9 && code <= 127) return scan::ForByte(static_cast<unsigned char>(code));
  return 0;
}

// The host key of a byte outside a sequence: a printable character's key,
// Tab or Backspace; 0 for the others (Ctrl with a letter among them).
shared::HostKey ByteHostKey(unsigned char c) {
  return (c >= 0x20 && c <= 0x7E) || c == 9 || c == 8 || c == 127 ? scan::ForByte(c) : 0;
}

KeyAction EventAction(int event) {
  return event == 2 ? KeyAction::Repeat : event == 3 ? KeyAction::Release : KeyAction::Press;
}

}  // namespace

void InputDecoder::Choose(const shared::KeyMap& keys) {
  keys_ = keys;
  note_.clear();
  folded_ = shared::FoldKeypad(keys, note_);
}

void InputDecoder::Feed(const char* bytes, std::size_t count, std::vector<Key>& out) {
  pending_.append(bytes, count);
  Decode(Until::MoreBytes, out);
}

void InputDecoder::Flush(std::vector<Key>& out) {
  Decode(Until::KeyTimeout, out);
}

void InputDecoder::FlushAll(std::vector<Key>& out) {
  Decode(Until::End, out);
}

bool InputDecoder::HoldingSequence() const {
  return pending_.size() >= 2 && pending_[0] == 27 && (pending_[1] == '[' || pending_[1] == '_');
}

void InputDecoder::Decode(Until until, std::vector<Key>& out) {
  const bool final = until != Until::MoreBytes;
  // A begun sequence is held until the end; a lone Esc only until a key's timeout.
  const bool holdSequences = until != Until::End;
  std::size_t i = 0;
  const std::size_t n = pending_.size();
  while (i < n) {
    const auto c = static_cast<unsigned char>(pending_[i]);
    if (skipContinuation_ > 0) {
      if ((c & 0xC0) == 0x80) {
        --skipContinuation_;
        ++i;
        continue;
      }
      skipContinuation_ = 0;
    }
    if (c >= 0x80) {
      // Characters beyond ASCII have no code the program reads.
      skipContinuation_ = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
      ++i;
      continue;
    }
    if (c != 27) {
      Key key;
      if (const auto chosen = shared::ChosenKey(keyEvents_ ? keys_ : folded_, ByteHostKey(c))) {
        out.push_back(*chosen);
      } else if (ByteKey(c, key)) {
        out.push_back(key);
      }
      ++i;
      continue;
    }
    // An escape: a lone Esc, Alt with a key, or a sequence.
    if (i + 1 >= n) {
      if (!final) break;
      out.push_back(Key{27, scan::kEsc, false});
      ++i;
      continue;
    }
    const char next = pending_[i + 1];
    if (next == 'O') {
      if (i + 2 >= n) {
        if (!final) break;
        out.push_back(ExtendedKey(scan::ForAscii('o')));  // Alt+O
        i += 2;
        continue;
      }
      // rxvt sends Ctrl with an arrow as the lower-case letter.
      const char letter = pending_[i + 2];
      const bool ctrl = letter >= 'a' && letter <= 'd';
      if (std::uint8_t code = LetterKey(ctrl ? static_cast<char>(letter - 'a' + 'A') : letter)) {
        const auto chosen = ctrl ? std::nullopt : shared::ChosenKey(keys_, code);
        out.push_back(chosen ? *chosen : ExtendedKey(ctrl ? scan::WithCtrl(code) : code));
      }
      i += 3;
      continue;
    }
    if (next == '[') {
      // CSI: parameter bytes (digits, ';', and the '?' or '>' of replies),
      // intermediate bytes, then one final byte. Replies to the terminal
      // queries (device attributes, sizes) end here too and give no key.
      std::size_t j = i + 2;
      while (j < n && pending_[j] >= 0x20 && pending_[j] <= 0x3F) ++j;
      if (j >= n) {
        if (holdSequences && n - i <= kMaxSequence) break;
        i = n;  // a cut-off or endless sequence is dropped
        continue;
      }
      // The key's number, then xterm's modifiers: 1 + Shift 1, Alt 2, Ctrl 4,
      // with kitty's event type after a ':', then kitty's text.
      bool plain = true;
      std::array<std::array<int, 2>, 3> fields{};
      std::size_t field = 0, part = 0;
      for (std::size_t k = i + 2; k < j; ++k) {
        const char p = pending_[k];
        if (p == ';') {
          ++field;
          part = 0;
        } else if (p == ':') {
          ++part;
        } else if (p < '0' || p > '9') {
          plain = false;
        } else if (field < fields.size() && part < 2) {
          int& v = fields[field][part];
          v = std::min(v * 10 + (p - '0'), 1'000'000);
        }
      }
      const char last = pending_[j];
      const int number = fields[0][0], modifiers = fields[1][0];
      Key key;
      bool found = false;
      if (plain && j == i + 2 && (last == 'I' || last == 'O')) {
        key = Key{static_cast<std::uint8_t>(last == 'I'), kFocusScan, false};
        found = true;
      } else if (plain && last == 'u') {
        found = KittyKey(number, modifiers, fields[2][0], key);
        if (const auto chosen = shared::ChosenKey(keys_, KittyHostKey(number, modifiers))) {
          key = *chosen;
          found = true;
        }
      } else if (plain) {
        // rxvt ends a numbered key with '^' for Ctrl.
        const bool ctrl = last == '^' || (modifiers >= 1 && ((modifiers - 1) & 4) != 0);
        const std::uint8_t code = last == '~' || last == '^' ? TildeKey(number) : LetterKey(last);
        if (code != 0) {
          key = ExtendedKey(ctrl ? scan::WithCtrl(code) : code);
          found = true;
        }
        // F1 to F10 and the cursor block's others, without modifiers.
        const auto chosen = modifiers <= 1 && last != '^' ? shared::ChosenKey(keys_, code) : std::nullopt;
        if (code != 0 && chosen) key = *chosen;
      }
      if (found && keyEvents_ && !IsFocusReport(key)) key.action = EventAction(fields[1][1]);
      if (found) out.push_back(key);
      i = j + 1;
      continue;
    }
    if (next == '_') {
      // An application program command: a terminal's reply to a graphics
      // command or query, up to the string terminator (Esc \ or BEL).
      std::size_t j = i + 2;
      while (j < n && pending_[j] != 7 && !(pending_[j] == 27 && j + 1 < n && pending_[j + 1] == '\\')) ++j;
      if (j >= n || (pending_[j] == 27 && j + 1 >= n)) {
        if (holdSequences && n - i <= kMaxString) break;
        i = n;
        continue;
      }
      i = pending_[j] == 7 ? j + 1 : j + 2;
      continue;
    }
    if (next == 27) {
      out.push_back(Key{27, scan::kEsc, false});
      ++i;
      continue;
    }
    // Alt with a key: the terminal sends Esc before the character.
    std::uint8_t altScan = scan::ForAscii(next);
    if (next >= '1' && next <= '9') altScan = static_cast<std::uint8_t>(scan::kAlt1 + (next - '1'));
    if (next == '0') altScan = scan::kAlt1 + 9;
    if (altScan != 0 && next != ' ') {
      out.push_back(ExtendedKey(altScan));
    } else {
      out.push_back(Key{27, scan::kEsc, false});
      Key key;
      if (ByteKey(static_cast<unsigned char>(next), key)) out.push_back(key);
    }
    i += 2;
  }
  pending_.erase(0, i);
}

}  // namespace pc::term
