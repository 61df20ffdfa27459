// What the window showed, for the tests: with ZIRKOVAN_TRACE_PICTURES=FILE in
// the environment, the key (PictureKey) of every picture presented is kept,
// and written to FILE when the window closes, one a line in hex, in the
// order they were shown. Without the variable every call returns at once.
#pragma once

#include "platform/render.hpp"

namespace pc::sdl::picture_trace {

// Read once, before the threads start.
void Start();
// A picture has gone to the screen (from either thread).
void Presented(const IndexedPicture& picture);
void Write();

}  // namespace pc::sdl::picture_trace
