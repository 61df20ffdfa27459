// The terminal front end, used where no graphics display exists: the text
// screen in characters, and the VGA in terminal graphics where it can.
#pragma once

#include <memory>
#include <string>

#include "frontends/shared/host_keys.hpp"
#include "frontends/terminal/graphics_mode.hpp"
#include "platform/machine.hpp"

namespace pc {
// Auto draws the VGA in the best way the terminal answers for; None keeps
// the terminal without graphics (the program then says it has no VGA).
// `keys` are the player's keys; where the terminal cannot tell some of them
// apart, *keysNote says so (one line, for standard error once the
// terminal is itself again).
std::unique_ptr<FrontEnd> OpenTerminalFrontEnd(term::GraphicsMode graphics = term::GraphicsMode::Auto,
                                               const shared::KeyMap& keys = {},
                                               std::string* keysNote = nullptr);
}  // namespace pc
