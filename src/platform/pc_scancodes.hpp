// PC keyboard scan codes (as the BIOS hands them to DOS) for the keys the
// front ends translate.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace pc::scan {

inline constexpr std::uint8_t kEsc = 0x01, kBackspace = 0x0E, kTab = 0x0F, kEnter = 0x1C, kSpace = 0x39;
inline constexpr std::uint8_t kF1 = 0x3B, kF11 = 0x85, kF12 = 0x86;
inline constexpr std::uint8_t kShiftF1 = 0x54, kCtrlF1 = 0x5E, kAltF1 = 0x68;
inline constexpr std::uint8_t kShiftF11 = 0x87, kCtrlF11 = 0x89, kAltF11 = 0x8B;
inline constexpr std::uint8_t kHome = 0x47, kUp = 0x48, kPageUp = 0x49, kLeft = 0x4B, kCentre = 0x4C;
inline constexpr std::uint8_t kRight = 0x4D, kEnd = 0x4F, kDown = 0x50, kPageDown = 0x51;
inline constexpr std::uint8_t kInsert = 0x52, kDelete = 0x53;
inline constexpr std::uint8_t kCtrlLeft = 0x73, kCtrlRight = 0x74, kCtrlEnd = 0x75, kCtrlPageDown = 0x76;
inline constexpr std::uint8_t kCtrlHome = 0x77, kCtrlPageUp = 0x84, kCtrlUp = 0x8D, kCtrlDown = 0x91;
inline constexpr std::uint8_t kAlt1 = 0x78;  // Alt+1 .. Alt+0, Alt+-, Alt+= follow

// The cursor block (and the keypad without Num Lock): each key's name (as
// the runner's scripts spell it), its code, and the code the BIOS gives it
// with Ctrl held. Every front end takes Ctrl with a cursor key from here.
struct CursorKeyCodes {
  std::string_view name;
  std::uint8_t plain, withCtrl;
};
inline constexpr std::array<CursorKeyCodes, 8> kCursorKeys = {{
    {"Up", kUp, kCtrlUp},
    {"Down", kDown, kCtrlDown},
    {"Left", kLeft, kCtrlLeft},
    {"Right", kRight, kCtrlRight},
    {"Home", kHome, kCtrlHome},
    {"End", kEnd, kCtrlEnd},
    {"PageUp", kPageUp, kCtrlPageUp},
    {"PageDown", kPageDown, kCtrlPageDown},
}};

// The code of a key with Ctrl held: its own for a cursor key, the plain one
// for the others (Insert, Delete, the keypad's centre).
constexpr std::uint8_t WithCtrl(std::uint8_t plain) {
  for (const CursorKeyCodes& key : kCursorKeys) {
    if (key.plain == plain) return key.withCtrl;
  }
  return plain;
}

// The scan code of the US-layout key that types c (0 when none does).
constexpr std::uint8_t ForAscii(char c) {
  constexpr const char* kRows[] = {"1234567890-=", "qwertyuiop[]", "asdfghjkl;'`", "\\zxcvbnm,./"};
  constexpr const char* kShifted[] = {"!@#$%^&*()_+", "QWERTYUIOP{}", "ASDFGHJKL:\"~", "|ZXCVBNM<>?"};
  constexpr std::uint8_t kFirst[] = {0x02, 0x10, 0x1E, 0x2B};
  if (c == ' ') return kSpace;
  for (int row = 0; row < 4; ++row) {
    for (int i = 0; kRows[row][i] != 0; ++i) {
      if (kRows[row][i] == c || kShifted[row][i] == c) return static_cast<std::uint8_t>(kFirst[row] + i);
    }
  }
  return 0;
}

// The scan code of the key that sends the byte c from a terminal or a
// script: Enter (13, and 10 for Ctrl+Enter), Tab, Backspace (8 and 127),
// Esc, Ctrl with a letter, the US-layout key of a printable character; 0
// when no key does.
constexpr std::uint8_t ForByte(unsigned char c) {
  switch (c) {
    case 13:
    case 10:
      return kEnter;
    case 9:
      return kTab;
    case 8:
    case 127:
      return kBackspace;
    case 27:
      return kEsc;
    default:
      break;
  }
  if (c >= 1 && c <= 26) return ForAscii(static_cast<char>('a' + c - 1));
  return c < 0x80 ? ForAscii(static_cast<char>(c)) : 0;
}

}  // namespace pc::scan
