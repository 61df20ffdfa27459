// Keyboard access through the DOS console services.
#pragma once

#include <cstdint>

bool KeyPressed();       // a key is waiting; takes nothing
std::uint8_t ReadKey();  // the next code without echo; 0 then the scan code for keys without a character
void WaitKey();          // returns once a key is waiting; takes nothing
void FlushKeys();        // drops everything typed ahead
