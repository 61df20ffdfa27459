// The terminal front end, used where no graphics display exists: the text
// screen in characters, and the VGA in terminal graphics where it can.
#pragma once

#include <memory>

#include "frontends/terminal/graphics_mode.hpp"
#include "platform/machine.hpp"

namespace pc {
// Auto draws the VGA in the best way the terminal answers for; None keeps
// the terminal without graphics (the program then says it has no VGA).
std::unique_ptr<FrontEnd> OpenTerminalFrontEnd(term::GraphicsMode graphics = term::GraphicsMode::Auto);
}  // namespace pc
