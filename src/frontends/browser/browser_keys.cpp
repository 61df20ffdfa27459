/*
 * Turns a browser key name into a character code and scan code, trying the named keys first, then
 * the cursor table, then single printable characters; a name that matches none of them gives
 * nullopt.
 */
#include "frontends/browser/browser_keys.hpp"

#include "platform/pc_scancodes.hpp"

namespace pc::web {

std::optional<Key> DosKey(std::string_view key, bool ctrl, bool shift) {
  if (key == "Cancel" || key == "Pause") {
    if (ctrl) return Key{0, 0, true};
    return std::nullopt;
  }
  if (key == "Enter") return Key{static_cast<std::uint8_t>(ctrl ? 10 : 13), scan::kEnter, false};
  if (key == "Escape") return Key{27, scan::kEsc, false};
  if (key == "Backspace") return Key{static_cast<std::uint8_t>(ctrl ? 127 : 8), scan::kBackspace, false};
  if (key == "Tab") return shift ? ExtendedKey(scan::kTab) : Key{9, scan::kTab, false};
  if (key == "Insert") return ExtendedKey(scan::kInsert);
  if (key == "Delete") return ExtendedKey(scan::kDelete);
  // The cursor block (and the keypad without Num Lock); the browser names
  // the arrows ArrowUp, ArrowDown, ...
  const std::string_view name = key.starts_with("Arrow") ? key.substr(5) : key;
  // This has to run before the length test below, which turns away every name longer than one
  // byte.
  for (const scan::CursorKeyCodes& cursor : scan::kCursorKeys) {
    if (name == cursor.name) return ExtendedKey(ctrl ? cursor.withCtrl : cursor.plain);
  }
  // The size is tested first, so an empty name is never indexed.
  if (key.size() != 1 || key[0] < 0x20 || key[0] > 0x7E) return std::nullopt;  // no code beyond ASCII
  const char c = key[0];
  if (ctrl) {
    if (c == 'c' || c == 'C') return Key{3, scan::ForAscii('c'), false};
    if (c == ' ') return Key{' ', scan::kSpace, false};
    return std::nullopt;
  }
  // Shift is already in the character: "A" arrives as 65, "a" as 97.
  return Key{static_cast<std::uint8_t>(c), scan::ForAscii(c), false};
}

}  // namespace pc::web
