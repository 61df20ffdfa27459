// The game binary: the window where a display exists, the terminal otherwise.
#include <memory>

#include "game/program.hpp"
#include "platform/host/standard_streams.hpp"
#include "platform/machine.hpp"
#include "platform/terminal/terminal_frontend.hpp"
#ifdef ZK_HAVE_SDL
#include "platform/sdl/sdl_frontend.hpp"
#endif

int main() {
  // Before any front end makes a descriptor that a closed 0, 1 or 2 would get.
  pc::host::EnsureStandardDescriptors();
  std::unique_ptr<pc::FrontEnd> frontEnd;
#ifdef ZK_HAVE_SDL
  frontEnd = pc::OpenSdlFrontEnd();
#endif
  if (!frontEnd) frontEnd = pc::OpenTerminalFrontEnd();
  return pc::RunProgram(*frontEnd, ZirkovanMain);
}
