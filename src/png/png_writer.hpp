// A rendered picture saved as an 8-bit RGB PNG file, for the headless
// machine's screenshots and the window's.
#pragma once

#include <string>

#include "platform/render.hpp"

namespace pc {

// False when the file cannot be written.
bool SavePng(const std::string& path, const Picture& picture);

// The same into a file already opened for writing, which it closes whatever
// happens (the window's screenshots, created where no link can lead).
bool SavePng(int fd, const Picture& picture);

}  // namespace pc
