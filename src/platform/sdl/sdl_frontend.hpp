// The SDL2 window front end.
#pragma once

#include <memory>

#include "platform/machine.hpp"

namespace pc {
// Opens the window when a real display exists; nullptr otherwise.
std::unique_ptr<FrontEnd> OpenSdlFrontEnd();
}  // namespace pc
