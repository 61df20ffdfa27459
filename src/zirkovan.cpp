// The game binary: the window where a display exists, the terminal otherwise.
// The options are the machine's; the program itself takes none.
#include <cstdio>
#include <memory>

#include "game/program.hpp"
#include "launcher/options.hpp"
#include "platform/machine.hpp"
#include "platform/terminal/terminal_frontend.hpp"
#ifdef ZK_HAVE_SDL
#include "platform/sdl/sdl_frontend.hpp"
#endif

int main(int argc, char** argv) {
  const launcher::Options options = launcher::ParseOptions(argc, argv);
  switch (options.action) {
    case launcher::Action::ShowHelp:
      std::fputs(launcher::HelpText().c_str(), stdout);
      return 0;
    case launcher::Action::ShowVersion:
      std::fputs(launcher::VersionText().c_str(), stdout);
      return 0;
    case launcher::Action::Misuse:
      std::fputs(launcher::MisuseText(options).c_str(), stderr);
      return launcher::kMisuseStatus;
    case launcher::Action::Run:
      break;
  }
  if (auto error = launcher::EnterFolder(options)) {
    std::fprintf(stderr, "%s\n", error->c_str());
    return launcher::kMisuseStatus;
  }

  std::unique_ptr<pc::FrontEnd> frontEnd;
#ifdef ZK_HAVE_SDL
  if (!options.terminal) frontEnd = pc::OpenSdlFrontEnd();
#endif
  if (!frontEnd) frontEnd = pc::OpenTerminalFrontEnd();
  return pc::RunProgram(*frontEnd, ZirkovanMain);
}
