// The player's keys (host_keys.hpp) as the PC keys they give: each front
// end looks its host key up here before its own translation, so a chosen
// key reaches the game, and a recording, as the game's key itself.
#pragma once

#include <optional>
#include <string>

#include "frontends/shared/host_keys.hpp"
#include "platform/machine.hpp"

namespace pc::shared {

// The PC key a game key is: an arrow, Enter, Esc or P.
Key GameKeyOf(GameKey key);

// The key a host key gives when the player chose it for a game key.
std::optional<Key> ChosenKey(const KeyMap& map, HostKey key);

// The map for a front end that sees the keypad's keys only as the
// characters they type (a terminal without the kitty keyboard protocol):
// each chosen keypad key moved onto the main key typing its character,
// unless that key is chosen itself. `note` gets one line saying what was
// moved, or stays empty.
KeyMap FoldKeypad(const KeyMap& map, std::string& note);

}  // namespace pc::shared
