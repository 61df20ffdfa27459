// The terminal front end, used where no graphics display exists.
#pragma once

#include <memory>

#include "platform/machine.hpp"

namespace pc {
std::unique_ptr<FrontEnd> OpenTerminalFrontEnd();
}  // namespace pc
