#include "frontends/window/sdl_keys.hpp"

#include <array>

#include "frontends/shared/chosen_keys.hpp"
#include "platform/pc_scancodes.hpp"

namespace pc::sdl {
namespace {

constexpr std::array<std::uint8_t, SDL_NUM_SCANCODES> MakeScanTable() {
  std::array<std::uint8_t, SDL_NUM_SCANCODES> t{};
  // SDL numbers the letters a..z and the digits 1..9, 0 in a row.
  for (std::size_t i = 0; i < 26; ++i) t[SDL_SCANCODE_A + i] = scan::ForAscii(static_cast<char>('a' + i));
  for (std::size_t i = 0; i < 10; ++i) t[SDL_SCANCODE_1 + i] = scan::ForAscii("1234567890"[i]);
  for (std::size_t i = 0; i < 10; ++i) t[SDL_SCANCODE_F1 + i] = static_cast<std::uint8_t>(scan::kF1 + i);
  t[SDL_SCANCODE_F11] = scan::kF11;
  t[SDL_SCANCODE_F12] = scan::kF12;
  t[SDL_SCANCODE_RETURN] = scan::kEnter;
  t[SDL_SCANCODE_KP_ENTER] = scan::kEnter;
  t[SDL_SCANCODE_ESCAPE] = scan::kEsc;
  t[SDL_SCANCODE_BACKSPACE] = scan::kBackspace;
  t[SDL_SCANCODE_TAB] = scan::kTab;
  t[SDL_SCANCODE_SPACE] = scan::kSpace;
  t[SDL_SCANCODE_MINUS] = 0x0C;
  t[SDL_SCANCODE_EQUALS] = 0x0D;
  t[SDL_SCANCODE_LEFTBRACKET] = 0x1A;
  t[SDL_SCANCODE_RIGHTBRACKET] = 0x1B;
  t[SDL_SCANCODE_SEMICOLON] = 0x27;
  t[SDL_SCANCODE_APOSTROPHE] = 0x28;
  t[SDL_SCANCODE_GRAVE] = 0x29;
  t[SDL_SCANCODE_BACKSLASH] = 0x2B;
  t[SDL_SCANCODE_NONUSHASH] = 0x2B;
  t[SDL_SCANCODE_COMMA] = 0x33;
  t[SDL_SCANCODE_PERIOD] = 0x34;
  t[SDL_SCANCODE_SLASH] = 0x35;
  t[SDL_SCANCODE_NONUSBACKSLASH] = 0x56;
  t[SDL_SCANCODE_KP_MULTIPLY] = 0x37;
  t[SDL_SCANCODE_KP_MINUS] = 0x4A;
  t[SDL_SCANCODE_KP_PLUS] = 0x4E;
  t[SDL_SCANCODE_KP_DIVIDE] = 0x35;
  t[SDL_SCANCODE_KP_7] = scan::kHome;
  t[SDL_SCANCODE_KP_8] = scan::kUp;
  t[SDL_SCANCODE_KP_9] = scan::kPageUp;
  t[SDL_SCANCODE_KP_4] = scan::kLeft;
  t[SDL_SCANCODE_KP_5] = scan::kCentre;
  t[SDL_SCANCODE_KP_6] = scan::kRight;
  t[SDL_SCANCODE_KP_1] = scan::kEnd;
  t[SDL_SCANCODE_KP_2] = scan::kDown;
  t[SDL_SCANCODE_KP_3] = scan::kPageDown;
  t[SDL_SCANCODE_KP_0] = scan::kInsert;
  t[SDL_SCANCODE_KP_PERIOD] = scan::kDelete;
  t[SDL_SCANCODE_HOME] = scan::kHome;
  t[SDL_SCANCODE_UP] = scan::kUp;
  t[SDL_SCANCODE_PAGEUP] = scan::kPageUp;
  t[SDL_SCANCODE_LEFT] = scan::kLeft;
  t[SDL_SCANCODE_RIGHT] = scan::kRight;
  t[SDL_SCANCODE_END] = scan::kEnd;
  t[SDL_SCANCODE_DOWN] = scan::kDown;
  t[SDL_SCANCODE_PAGEDOWN] = scan::kPageDown;
  t[SDL_SCANCODE_INSERT] = scan::kInsert;
  t[SDL_SCANCODE_DELETE] = scan::kDelete;
  return t;
}
constexpr auto kScanTable = MakeScanTable();

// A cursor-block key (or the keypad's, with Num Lock off) as the BIOS gave
// it: plain, or its own code with Ctrl held.
std::optional<Key> CursorKey(std::uint8_t plain, bool ctrl) {
  return ExtendedKey(ctrl ? scan::WithCtrl(plain) : plain);
}

bool IsKeypadCursorKey(SDL_Scancode scancode) {
  return (scancode >= SDL_SCANCODE_KP_1 && scancode <= SDL_SCANCODE_KP_9) || scancode == SDL_SCANCODE_KP_0 ||
         scancode == SDL_SCANCODE_KP_PERIOD;
}

}  // namespace

std::uint8_t PcScanCode(SDL_Scancode scancode) {
  return scancode >= 0 && scancode < SDL_NUM_SCANCODES ? kScanTable[scancode] : 0;
}

shared::HostKey HostKeyOf(SDL_Scancode scancode) {
  const bool keypad = scancode >= SDL_SCANCODE_KP_DIVIDE && scancode <= SDL_SCANCODE_KP_PERIOD;
  return static_cast<shared::HostKey>(PcScanCode(scancode) + (keypad ? shared::kKeypad : 0));
}

bool IsFullscreenToggle(SDL_Keycode sym, std::uint16_t mod) {
  if (sym == SDLK_F11) return true;
  return (sym == SDLK_RETURN || sym == SDLK_KP_ENTER) && (mod & KMOD_ALT) != 0;
}

std::optional<Key> TranslateKeyDown(SDL_Scancode scancode, SDL_Keycode sym, std::uint16_t mod) {
  // AltGr arrives as right Alt (or Mode) and types characters of the layout,
  // so only the left Alt counts as Alt, and Ctrl not together with AltGr.
  const bool altGr = (mod & (KMOD_RALT | KMOD_MODE)) != 0;
  const bool ctrl = (mod & KMOD_CTRL) != 0 && !altGr;
  const bool alt = (mod & KMOD_LALT) != 0 && !altGr;
  const bool shift = (mod & KMOD_SHIFT) != 0;
  const std::uint8_t pcScan = PcScanCode(scancode);

  if (scancode == SDL_SCANCODE_PAUSE || sym == SDLK_PAUSE || sym == SDLK_CANCEL) {
    if (ctrl) return Key{0, 0, true};
    return std::nullopt;
  }
  switch (scancode) {
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER:
      return Key{static_cast<std::uint8_t>(ctrl ? 10 : 13), scan::kEnter, false};
    case SDL_SCANCODE_ESCAPE:
      return Key{27, scan::kEsc, false};
    case SDL_SCANCODE_BACKSPACE:
      return Key{static_cast<std::uint8_t>(ctrl ? 127 : 8), scan::kBackspace, false};
    case SDL_SCANCODE_TAB:
      return shift ? ExtendedKey(scan::kTab) : Key{9, scan::kTab, false};
    case SDL_SCANCODE_UP:
    case SDL_SCANCODE_DOWN:
    case SDL_SCANCODE_LEFT:
    case SDL_SCANCODE_RIGHT:
    case SDL_SCANCODE_HOME:
    case SDL_SCANCODE_END:
    case SDL_SCANCODE_PAGEUP:
    case SDL_SCANCODE_PAGEDOWN:
    case SDL_SCANCODE_INSERT:
    case SDL_SCANCODE_DELETE:
      return CursorKey(pcScan, ctrl);
    case SDL_SCANCODE_F11:
    case SDL_SCANCODE_F12: {
      const int i = scancode - SDL_SCANCODE_F11;
      const int base = alt ? scan::kAltF11 : ctrl ? scan::kCtrlF11 : shift ? scan::kShiftF11 : scan::kF11;
      return ExtendedKey(static_cast<std::uint8_t>(base + i));
    }
    default:
      break;
  }
  if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F10) {
    const int i = scancode - SDL_SCANCODE_F1;
    const int base = alt ? scan::kAltF1 : ctrl ? scan::kCtrlF1 : shift ? scan::kShiftF1 : scan::kF1;
    return ExtendedKey(static_cast<std::uint8_t>(base + i));
  }
  if (IsKeypadCursorKey(scancode)) {
    // With Num Lock on (or Shift held) the keypad types digits, as text.
    if ((mod & KMOD_NUM) != 0 || shift) return std::nullopt;
    if (scancode == SDL_SCANCODE_KP_5) return std::nullopt;  // no code without Num Lock
    return CursorKey(pcScan, ctrl);
  }
  if (ctrl) {
    // Ctrl with a letter is that letter's control code; Ctrl+C is the break
    // character 3. The letter follows the layout, the scan code the key.
    if (sym >= SDLK_a && sym <= SDLK_z)
      return Key{static_cast<std::uint8_t>(sym - SDLK_a + 1), pcScan, false};
    if (scancode == SDL_SCANCODE_SPACE) return Key{' ', scan::kSpace, false};
    return std::nullopt;
  }
  if (alt) {
    if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) return ExtendedKey(pcScan);
    if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_0)
      return ExtendedKey(static_cast<std::uint8_t>(scan::kAlt1 + (scancode - SDL_SCANCODE_1)));
    if (scancode == SDL_SCANCODE_MINUS) return ExtendedKey(scan::kAlt1 + 10);
    if (scancode == SDL_SCANCODE_EQUALS) return ExtendedKey(scan::kAlt1 + 11);
    return std::nullopt;
  }
  return std::nullopt;
}

int TranslateText(const char* utf8, std::uint8_t scanCode, Key* out, int capacity) {
  int n = 0;
  for (const char* p = utf8; *p != 0 && n < capacity; ++p) {
    const auto c = static_cast<unsigned char>(*p);
    // Characters beyond ASCII have no glyph and no code the program reads.
    if (c < 0x20 || c > 0x7E) continue;
    const std::uint8_t code = scanCode != 0 ? scanCode : scan::ForAscii(static_cast<char>(c));
    out[n++] = Key{c, code, false};
  }
  return n;
}

KeyEvents::Press KeyEvents::KeyDown(SDL_Scancode scancode, SDL_Keycode sym, std::uint16_t mod, bool repeat) {
  textScan_ = PcScanCode(scancode);
  textTaken_ = false;
  // The host's auto-repeat is marked, so the keyboard's setting decides.
  textAction_ = repeat ? KeyAction::Repeat : KeyAction::Press;
  Press press;
  if (IsFullscreenToggle(sym, mod)) {
    textTaken_ = true;
    press.toggleFullscreen = !repeat;
    return press;
  }
  const bool ctrlOrAlt = (mod & (KMOD_CTRL | KMOD_ALT)) != 0;
  press.key = ctrlOrAlt ? std::nullopt : shared::ChosenKey(keys_, HostKeyOf(scancode));
  if (!press.key) press.key = TranslateKeyDown(scancode, sym, mod);
  if (press.key) press.key->action = textAction_;
  if (scancode >= 0 && scancode < SDL_NUM_SCANCODES)
    downScan_[static_cast<std::size_t>(scancode)] = press.key ? press.key->scan : textScan_;
  textTaken_ = press.key.has_value();
  return press;
}

int KeyEvents::Text(const char* utf8, Key* out, int capacity) {
  if (textTaken_) {
    textTaken_ = false;
    return 0;
  }
  const int n = TranslateText(utf8, textScan_, out, capacity);
  // A text event after a press is that press (or its repeat); one on its
  // own (an input method) is a keystroke as such.
  for (int i = 0; i < n; ++i) out[i].action = textScan_ != 0 ? textAction_ : KeyAction::Typed;
  return n;
}

std::optional<Key> KeyEvents::KeyUp(SDL_Scancode scancode) const {
  // The scan code the press gave (Ctrl+Left is 0x73, not Left's 75).
  const std::uint8_t scanCode = scancode >= 0 && scancode < SDL_NUM_SCANCODES
                                    ? downScan_[static_cast<std::size_t>(scancode)]
                                    : PcScanCode(scancode);
  // Scan 0 would be every key up: a key without a code repeats nothing.
  if (scanCode == 0) return std::nullopt;
  return Key{0, scanCode, false, KeyAction::Release};
}

}  // namespace pc::sdl
