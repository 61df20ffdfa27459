// The game binary: the window where a display exists, the terminal otherwise.
#include <memory>

#include "game/program.hpp"
#include "platform/machine.hpp"
#include "platform/terminal/terminal_frontend.hpp"
#ifdef ZK_HAVE_SDL
#include "platform/sdl/sdl_frontend.hpp"
#endif

int main() {
  std::unique_ptr<pc::FrontEnd> frontEnd;
#ifdef ZK_HAVE_SDL
  frontEnd = pc::OpenSdlFrontEnd();
#endif
  if (!frontEnd) frontEnd = pc::OpenTerminalFrontEnd();
  return pc::RunProgram(*frontEnd, ZirkovanMain);
}
