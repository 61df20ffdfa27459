// Entering and leaving the VGA 640 x 480 16-colour mode.
#pragma once

#include <cstdint>

// High byte the driver (0 text, 9 VGA), low byte the mode: 3 or 0x0902.
extern std::uint16_t VideoMode;

void StartGraphics();  // the module start; ends the program with a message on failure
void StopGraphics();
