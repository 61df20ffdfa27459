// The codes ReadKey gives the program for the keys it answers to: a
// character, or 0 and then the key's scan code (the PC's, written once in
// pc_scancodes.hpp).
#pragma once

#include <cstdint>

#include "platform/pc_scancodes.hpp"

namespace keys {

inline constexpr std::uint8_t kExtended = 0;  // the next read gives the scan code
inline constexpr std::uint8_t kEnter = 13;
inline constexpr std::uint8_t kEsc = 27;

inline constexpr std::uint8_t kUp = pc::scan::kUp;
inline constexpr std::uint8_t kDown = pc::scan::kDown;
inline constexpr std::uint8_t kLeft = pc::scan::kLeft;
inline constexpr std::uint8_t kRight = pc::scan::kRight;

}  // namespace keys
