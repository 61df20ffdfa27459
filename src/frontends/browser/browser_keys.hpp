// Browser keys (KeyboardEvent.key names) as the PC's keyboard delivered them.
// No Emscripten in here, so the desktop's tests check it beside the other
// front ends' keys.
#pragma once

#include <optional>
#include <string_view>

#include "platform/machine.hpp"

namespace pc::web {

// What the PC's keyboard would have delivered for a browser key, as the
// window delivers it. Function keys and Ctrl with a letter (other than
// Ctrl+C, the break character) stay the browser's: reloading, full screen
// and the like; the game reads none of them. The page's touch controls name
// their keys the same way.
std::optional<Key> DosKey(std::string_view key, bool ctrl, bool shift);

}  // namespace pc::web
