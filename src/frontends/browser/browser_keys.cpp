/*
 * Turns what the browser reports about keys into the program's own forms, along two separate
 * paths. KeyboardEvent.key, the character or name after layout and Shift, becomes the code and
 * scan code pair a DOS program reads. KeyboardEvent.code, the physical key, becomes a host key
 * number, looked up by a name the shared key table knows. The page's parameters go through the
 * same shared names to fill the player's key choice. Nothing here keeps state between calls.
 */
#include "frontends/browser/browser_keys.hpp"

#include <algorithm>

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
  // The table's names lack the Arrow prefix, so ArrowUp and a bare Up both match, as do names such
  // as Home that never had one.
  for (const scan::CursorKeyCodes& cursor : scan::kCursorKeys) {
    if (name == cursor.name) return ExtendedKey(ctrl ? cursor.withCtrl : cursor.plain);
  }
  // Names not handled above, such as F5 or Shift, are longer than one byte and end here; so does a
  // character like é, which takes two bytes in UTF-8.
  if (key.size() != 1 || key[0] < 0x20 || key[0] > 0x7E) return std::nullopt;  // no code beyond ASCII
  const char c = key[0];
  if (ctrl) {
    if (c == 'c' || c == 'C') return Key{3, scan::ForAscii('c'), false};
    if (c == ' ') return Key{' ', scan::kSpace, false};
    return std::nullopt;
  }
  return Key{static_cast<std::uint8_t>(c), scan::ForAscii(c), false};
}

shared::HostKey HostKeyOfCode(std::string_view code) {
  // The codes of the keys that are named for their signs or place.
  struct Named {
    std::string_view code, name;
  };
  constexpr Named kNamed[] = {
      {"Minus", "MINUS"},
      {"Equal", "EQUALS"},
      {"BracketLeft", "LEFTBRACKET"},
      {"BracketRight", "RIGHTBRACKET"},
      {"Semicolon", "SEMICOLON"},
      {"Quote", "APOSTROPHE"},
      {"Backquote", "GRAVE"},
      {"Backslash", "BACKSLASH"},
      {"Comma", "COMMA"},
      {"Period", "PERIOD"},
      {"Slash", "SLASH"},
      {"Space", "SPACE"},
      {"Tab", "TAB"},
      {"Backspace", "BACKSPACE"},
      {"Insert", "INSERT"},
      {"Delete", "DELETE"},
      {"Home", "HOME"},
      {"End", "END"},
      {"PageUp", "PAGEUP"},
      {"PageDown", "PAGEDOWN"},
      {"NumpadDecimal", "KP_PERIOD"},
      {"NumpadAdd", "KP_PLUS"},
      {"NumpadSubtract", "KP_MINUS"},
      {"NumpadMultiply", "KP_MULTIPLY"},
      {"NumpadDivide", "KP_DIVIDE"},
  };
  std::string name;
  // The length tests keep the patterns apart: Numpad8 has 7 characters and becomes KP_8, while
  // NumpadAdd has 9 and falls through to the table.
  if (code.size() == 4 && code.starts_with("Key")) {
    name = code.substr(3);
  } else if (code.size() == 6 && code.starts_with("Digit")) {
    name = code.substr(5);
  } else if (code.size() == 7 && code.starts_with("Numpad")) {
    name = std::string("KP_").append(code.substr(6));
  } else if (code.size() <= 3 && code.starts_with("F")) {
    name = code;
  } else {
    for (const Named& n : kNamed) {
      if (n.code == code) name = n.name;
    }
  }
  // An unlisted code leaves the name empty and gives 0, as does a name the shared table doesn't
  // know.
  return name.empty() ? 0 : shared::KeyOfName(name).value_or(0);
}

shared::KeyChoice KeysOfParameters(const std::array<const char*, shared::kGameKeyCount>& parameters,
                                   std::string* problems) {
  shared::KeyChoice choice;
  for (std::size_t g = 0; g < parameters.size(); ++g) {
    if (parameters[g] == nullptr) continue;
    const std::string name = std::string("keys-").append(shared::kGameKeyNames[g]);
    shared::KeyList list = shared::ParseKeyList(parameters[g]);
    // Only earlier parameters are compared, so when two ask for w the first keeps it. A list that
    // was passed over was never stored and blocks nobody.
    for (std::size_t other = 0; other < g && list.problem.empty(); ++other) {
      for (shared::HostKey key : list.keys) {
        if (std::find(choice[other].begin(), choice[other].end(), key) != choice[other].end()) {
          list.problem = shared::QuotedKey(shared::NameOfKey(key)) + " is given to keys-" +
                         std::string(shared::kGameKeyNames[other]) + " already";
        }
      }
    }
    // One bad or taken key drops the whole list, and that entry keeps its initial value; with null
    // problems this happens silently.
    if (!list.problem.empty()) {
      if (problems != nullptr) {
        problems->append("?").append(name).append("=").append(parameters[g]);
        problems->append(" passed over: ").append(list.problem).append("\n");
      }
      continue;
    }
    choice[g] = std::move(list.keys);
  }
  return choice;
}

}  // namespace pc::web
