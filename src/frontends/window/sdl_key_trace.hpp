// Where a key's milliseconds go on its way to the screen, for the
// benchmark: with ZIRKOVAN_TRACE_KEYS=FILE in the environment, each key
// press is stamped at every stage (the display thread's event, the hand-over
// to the program, the program's read of it, its drawing handed over, the
// present) and the stamps are written to FILE when the window closes, one
// line a key: "key" and pairs of a stage and its CLOCK_MONOTONIC nanoseconds.
// Without the variable every call returns at once.
#pragma once

#include <cstdint>

namespace pc::sdl::key_trace {

// Read once, before the threads start.
void Start();
// A key press has come to the display thread: a new line.
void Pressed(std::int64_t now);
// The latest press reached this stage (each stage counted once a press).
void Reached(const char* stage, std::int64_t now);
void Write();

}  // namespace pc::sdl::key_trace
