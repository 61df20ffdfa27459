// The keys a player may give to the game's keys (keys-up = W, KP_8): one
// vocabulary of key names for every front end, and the map a front end
// looks a key up in. Header only, so the launcher parses the names without
// a link to the front ends.
//
// A host key is told apart by the PC scan code of the key it is; the
// keypad's keys (which share theirs with the cursor block and other keys)
// and the gamepad's buttons are counted apart from the main keys.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pc::shared {

// The game's keys: the four directions, Enter, Esc and P. Their own keys
// always keep working; these are further keys for them.
enum class GameKey : std::uint8_t { Up, Down, Left, Right, Enter, Esc, Pause };
inline constexpr std::size_t kGameKeyCount = 7;
// As the settings name them: keys-up, ..., keys-pause.
inline constexpr std::array<std::string_view, kGameKeyCount> kGameKeyNames = {
    "up", "down", "left", "right", "enter", "esc", "pause"};

using HostKey = std::uint16_t;
inline constexpr HostKey kKeypad = 0x100;  // + the scan code of the keypad key
inline constexpr HostKey kPad = 0x200;     // + the gamepad button's number (gamepad_keys.hpp)
inline constexpr std::size_t kHostKeyCount = 0x210;

struct KeyName {
  std::string_view name;
  HostKey key;
};

// Every name a key may be given by, as the documents list them.
inline constexpr std::array<KeyName, 88> kKeyNames = {{
    {"A", 0x1E},
    {"B", 0x30},
    {"C", 0x2E},
    {"D", 0x20},
    {"E", 0x12},
    {"F", 0x21},
    {"G", 0x22},
    {"H", 0x23},
    {"I", 0x17},
    {"J", 0x24},
    {"K", 0x25},
    {"L", 0x26},
    {"M", 0x32},
    {"N", 0x31},
    {"O", 0x18},
    {"Q", 0x10},
    {"R", 0x13},
    {"S", 0x1F},
    {"T", 0x14},
    {"U", 0x16},
    {"V", 0x2F},
    {"W", 0x11},
    {"X", 0x2D},
    {"Y", 0x15},
    {"Z", 0x2C},
    {"1", 0x02},
    {"2", 0x03},
    {"3", 0x04},
    {"4", 0x05},
    {"5", 0x06},
    {"6", 0x07},
    {"7", 0x08},
    {"8", 0x09},
    {"9", 0x0A},
    {"0", 0x0B},
    {"MINUS", 0x0C},
    {"EQUALS", 0x0D},
    {"LEFTBRACKET", 0x1A},
    {"RIGHTBRACKET", 0x1B},
    {"SEMICOLON", 0x27},
    {"APOSTROPHE", 0x28},
    {"GRAVE", 0x29},
    {"BACKSLASH", 0x2B},
    {"COMMA", 0x33},
    {"PERIOD", 0x34},
    {"SLASH", 0x35},
    {"SPACE", 0x39},
    {"TAB", 0x0F},
    {"BACKSPACE", 0x0E},
    {"INSERT", 0x52},
    {"DELETE", 0x53},
    {"HOME", 0x47},
    {"END", 0x4F},
    {"PAGEUP", 0x49},
    {"PAGEDOWN", 0x51},
    {"F1", 0x3B},
    {"F2", 0x3C},
    {"F3", 0x3D},
    {"F4", 0x3E},
    {"F5", 0x3F},
    {"F6", 0x40},
    {"F7", 0x41},
    {"F8", 0x42},
    {"F9", 0x43},
    {"F10", 0x44},
    {"KP_0", kKeypad + 0x52},
    {"KP_1", kKeypad + 0x4F},
    {"KP_2", kKeypad + 0x50},
    {"KP_3", kKeypad + 0x51},
    {"KP_4", kKeypad + 0x4B},
    {"KP_5", kKeypad + 0x4C},
    {"KP_6", kKeypad + 0x4D},
    {"KP_7", kKeypad + 0x47},
    {"KP_8", kKeypad + 0x48},
    {"KP_9", kKeypad + 0x49},
    {"KP_PERIOD", kKeypad + 0x53},
    {"KP_PLUS", kKeypad + 0x4E},
    {"KP_MINUS", kKeypad + 0x4A},
    {"KP_MULTIPLY", kKeypad + 0x37},
    {"KP_DIVIDE", kKeypad + 0x35},
    {"PAD_A", kPad + 4},
    {"PAD_B", kPad + 5},
    {"PAD_X", kPad + 6},
    {"PAD_Y", kPad + 7},
    {"PAD_START", kPad + 8},
    {"PAD_BACK", kPad + 9},
    {"PAD_LB", kPad + 10},
    {"PAD_RB", kPad + 11},
}};

// Names that are refused, and why: the game's own keys, which always work,
// and the program's, which cannot be given away.
struct RefusedKey {
  std::string_view name;
  std::string_view why;
};
inline constexpr std::array<RefusedKey, 16> kRefusedKeys = {{
    {"UP", "the game's own key"},
    {"DOWN", "the game's own key"},
    {"LEFT", "the game's own key"},
    {"RIGHT", "the game's own key"},
    {"ENTER", "the game's own key"},
    {"KP_ENTER", "the game's own key"},
    {"ESC", "the game's own key"},
    {"P", "the game's own key"},
    {"PAD_UP", "the game's own key"},
    {"PAD_DOWN", "the game's own key"},
    {"PAD_LEFT", "the game's own key"},
    {"PAD_RIGHT", "the game's own key"},
    {"F11", "the program's full-screen key"},
    {"F12", "the program's screenshot key"},
    {"PAUSE", "the program's break key"},
    {"BREAK", "the program's break key"},
}};

constexpr bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const char x = a[i] >= 'a' && a[i] <= 'z' ? static_cast<char>(a[i] - 'a' + 'A') : a[i];
    if (x != b[i]) return false;
  }
  return true;
}

constexpr std::optional<HostKey> KeyOfName(std::string_view name) {
  for (const KeyName& k : kKeyNames) {
    if (SameName(name, k.name)) return k.key;
  }
  return std::nullopt;
}

constexpr std::string_view NameOfKey(HostKey key) {
  for (const KeyName& k : kKeyNames) {
    if (k.key == key) return k.name;
  }
  return {};
}

// 'name', as the messages quote a key. Appended, not added to a literal:
// g++ 12 sees a false overlap (-Wrestrict) there once inlined.
inline std::string QuotedKey(std::string_view name) {
  std::string quoted(1, '\'');
  quoted.append(name);
  quoted += '\'';
  return quoted;
}

// "W, KP_8" (any case, "none" for no key) as its keys; the problem instead
// for a name not in the vocabulary, one refused, or one given twice.
struct KeyList {
  std::vector<HostKey> keys;
  std::string problem;
};
inline KeyList ParseKeyList(std::string_view text) {
  KeyList list;
  auto trim = [](std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
  };
  if (SameName(trim(text), "NONE")) return list;
  while (true) {
    const std::size_t comma = text.find(',');
    const std::string_view name = trim(text.substr(0, comma));
    const std::string quoted = QuotedKey(name);
    if (name.empty()) {
      list.problem = "key names apart by commas (W, KP_8), or none";
      return list;
    }
    if (const auto key = KeyOfName(name)) {
      for (HostKey k : list.keys) {
        if (k == *key) {
          list.problem = quoted + " twice";
          return list;
        }
      }
      list.keys.push_back(*key);
    } else {
      for (const RefusedKey& refused : kRefusedKeys) {
        if (SameName(name, refused.name)) {
          list.problem = quoted + " is " + std::string(refused.why) + ", which cannot be given";
          return list;
        }
      }
      list.problem = quoted + " is no key name (see the manual's KEY NAMES)";
      return list;
    }
    if (comma == std::string_view::npos) return list;
    text.remove_prefix(comma + 1);
  }
}

inline std::string KeyListText(const std::vector<HostKey>& keys) {
  if (keys.empty()) return "none";
  std::string text;
  for (HostKey k : keys) text.append(text.empty() ? "" : ", ").append(NameOfKey(k));
  return text;
}

// The player's keys for each game key, as the launcher hands them on.
using KeyChoice = std::array<std::vector<HostKey>, kGameKeyCount>;

// Which game key a host key gives: 0 for none, else the GameKey's number + 1.
using KeyMap = std::array<std::uint8_t, kHostKeyCount>;

inline KeyMap MapOf(const KeyChoice& choice) {
  KeyMap map{};
  for (std::size_t g = 0; g < choice.size(); ++g) {
    for (HostKey k : choice[g]) {
      if (k < map.size()) map[k] = static_cast<std::uint8_t>(g + 1);
    }
  }
  return map;
}

}  // namespace pc::shared
