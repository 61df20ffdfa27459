// The text-mode cursor as a VGA shows it, for every front end: whether its
// shape shows at all, and its blink, on for 16 frames of the 70 Hz text mode
// and off for 16.
#pragma once

#include <cstdint>

#include "platform/machine.hpp"
#include "platform/platform.hpp"

namespace pc {

// A start line beyond the cell, or after the end line, hides the cursor (the
// usual way programs hide it).
constexpr bool CursorShapeShows(CursorShape shape) {
  return shape.startLine < 16 && shape.startLine <= shape.endLine;
}

// One blink phase in interval-timer clocks: 16 frames at 70.086 frames a second.
inline constexpr std::int64_t kCursorPhaseClocks = kPitInputHz * 16 * 1000 / 70086;

// Whether the blink is in its visible phase at a time since the front end started.
constexpr bool CursorPhaseVisible(std::int64_t clocks) {
  return (clocks / kCursorPhaseClocks) % 2 == 0;
}

// When the blink next changes phase after a time, in clocks.
constexpr std::int64_t NextCursorPhaseClocks(std::int64_t clocks) {
  return (clocks / kCursorPhaseClocks + 1) * kCursorPhaseClocks;
}

}  // namespace pc
