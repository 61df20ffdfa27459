/*
 * Turns the host keys a player chose into PC keys by way of a KeyMap. ChosenKey looks a host key
 * up and passes the game key found to GameKeyOf. FoldKeypad works earlier, on the map itself, so
 * that later lookups find keypad choices under main keys.
 */
#include "frontends/shared/chosen_keys.hpp"

#include "platform/pc_scancodes.hpp"

namespace pc::shared {

Key GameKeyOf(GameKey key) {
  switch (key) {
    case GameKey::Up:
      return ExtendedKey(scan::kUp);
    case GameKey::Down:
      return ExtendedKey(scan::kDown);
    case GameKey::Left:
      return ExtendedKey(scan::kLeft);
    case GameKey::Right:
      return ExtendedKey(scan::kRight);
    case GameKey::Enter:
      return Key{13, scan::kEnter};
    case GameKey::Esc:
      return Key{27, scan::kEsc};
    case GameKey::Pause:
      break;
  }
  return Key{'p', scan::ForAscii('p')};
}

// The map holds the game key's number plus one, leaving 0 for no choice: 1 gives Up, 7 gives
// Pause. The size test must come first, as it guards the index.
std::optional<Key> ChosenKey(const KeyMap& map, HostKey key) {
  if (key >= map.size() || map[key] == 0) return std::nullopt;
  return GameKeyOf(static_cast<GameKey>(map[key] - 1));
}

KeyMap FoldKeypad(const KeyMap& map, std::string& note) {
  // The character each keypad key types with Num Lock on.
  struct Typed {
    std::string_view name;
    char c;
  };
  constexpr Typed kTyped[] = {{"KP_0", '0'},     {"KP_1", '1'},        {"KP_2", '2'},      {"KP_3", '3'},
                              {"KP_4", '4'},     {"KP_5", '5'},        {"KP_6", '6'},      {"KP_7", '7'},
                              {"KP_8", '8'},     {"KP_9", '9'},        {"KP_PERIOD", '.'}, {"KP_PLUS", '+'},
                              {"KP_MINUS", '-'}, {"KP_MULTIPLY", '*'}, {"KP_DIVIDE", '/'}};
  KeyMap folded = map;
  std::string moved, lost;
  for (const Typed& t : kTyped) {
    // Dereferenced unchecked, so each name in kTyped must also stand in kKeyNames.
    const HostKey keypad = *KeyOfName(t.name);
    if (map[keypad] == 0) continue;
    folded[keypad] = 0;
    const HostKey main = scan::ForAscii(t.c);
    // With KP_8 chosen for Up and '8' free, '8' takes over the 1 and the note lists "'8' for
    // KP_8"; otherwise '8' keeps its own choice.
    std::string& list = map[main] == 0 ? moved : lost;
    list.append(list.empty() ? "'" : ", '").append(1, t.c).append("' for ").append(t.name);
    if (map[main] == 0) folded[main] = map[keypad];
  }
  if (moved.empty() && lost.empty()) return folded;
  note = "this terminal cannot tell the keypad's keys from the others";
  if (!moved.empty()) note += ", so it takes " + moved;
  if (!lost.empty())
    note += (moved.empty() ? ", so it sees no " : "; it sees no ") + lost + " (chosen itself)";
  return folded;
}

}  // namespace pc::shared
