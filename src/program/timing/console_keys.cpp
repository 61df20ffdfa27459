// Keys through the DOS console services; the type-ahead buffer is the
// system's, nothing is kept here.
#include "program/timing/console_keys.hpp"

#include "platform/platform.hpp"

bool KeyPressed() {
  return pc::ConsoleInputReady();
}

std::uint8_t ReadKey() {
  return pc::ConsoleReadNoEcho();
}

void WaitKey() {
  // Redirected input that has run dry will never bring the key.
  while (!KeyPressed()) {
    if (pc::ConsoleInputEnded()) return;
    pc::WaitForInput();
  }
}

void FlushKeys() {
  pc::ConsoleFlushInput();
}
