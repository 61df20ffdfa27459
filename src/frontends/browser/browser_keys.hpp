// Browser keys (KeyboardEvent.key names) as the PC's keyboard delivered them.
// No Emscripten in here, so the desktop's tests check it beside the other
// front ends' keys.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "frontends/shared/host_keys.hpp"
#include "platform/machine.hpp"

namespace pc::web {

// What the PC's keyboard would have delivered for a browser key, as the
// window delivers it. Function keys and Ctrl with a letter (other than
// Ctrl+C, the break character) stay the browser's: reloading, full screen
// and the like; the game reads none of them. The page's touch controls name
// their keys the same way.
std::optional<Key> DosKey(std::string_view key, bool ctrl, bool shift);

// The host key (host_keys.hpp) of a KeyboardEvent.code: the physical key,
// as the window tells them apart ("KeyW", "Numpad8", "Space"); 0 for none.
shared::HostKey HostKeyOfCode(std::string_view code);

// The page's ?keys-up=w and the others, each the text of its parameter
// (nullptr where it is not given), as the player's keys; a parameter with
// a bad name or a key another one took is passed over, with its line in
// *problems.
shared::KeyChoice KeysOfParameters(const std::array<const char*, shared::kGameKeyCount>& parameters,
                                   std::string* problems);

}  // namespace pc::web
