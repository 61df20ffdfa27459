// PC keyboard scan codes (as the BIOS hands them to DOS) for the keys the
// front ends translate.
#pragma once

#include <cstdint>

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
