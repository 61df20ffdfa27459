// Messages on standard output while graphics are not running.
#pragma once

#include <cstdint>

#include "platform/pstring.hpp"

enum class MessageMode : std::uint8_t { Fatal = 0, Continue = 1, Ask = 2 };

// Mode 0 ends the program after a key; 1 goes on after a key; 2 (and any
// value above) asks "A/N" and ends the program on N.
void ShowTextMessage(PString text, std::uint8_t mode);
