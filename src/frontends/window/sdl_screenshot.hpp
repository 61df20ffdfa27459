// The screenshot key: the picture the window shows, at the emulated screen's
// own size, saved as a PNG in the pictures folder under a new name.
#pragma once

#include <string>

#include "platform/render.hpp"

namespace pc::sdl {

struct SavedShot {
  bool saved = false;
  std::string path;  // the file written, or the folder it could not be written in
};

SavedShot SaveShot(const Picture& picture);

// What the window's title says about it.
std::string ShotNotice(const SavedShot& shot);

}  // namespace pc::sdl
