// The screenshot key: the picture the window shows, at the emulated screen's
// own size, saved as a PNG in the pictures folder under a new name.
#pragma once

#include <string>

#include "host/screenshot_place.hpp"
#include "platform/render.hpp"

namespace pc::sdl {

struct SavedShot {
  bool saved = false;
  std::string path;  // the file written, or the folder it could not be written in
};

// In the folder the place names (taken at the window's start, so the key
// never reads a file on the display thread).
SavedShot SaveShot(const Picture& picture, const host::PlaceEnvironment& place);

// What the window's title says about it.
std::string ShotNotice(const SavedShot& shot);

}  // namespace pc::sdl
