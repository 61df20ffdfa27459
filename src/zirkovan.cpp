// The game binary: the window where a display exists, the terminal otherwise.
// The options are the machine's; the program itself takes none.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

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
  std::string whyNoWindow;
#ifdef ZK_HAVE_SDL
  if (!options.terminal) {
    const pc::WindowOptions window{options.windowMode == launcher::WindowMode::Fullscreen, options.scale};
    frontEnd = pc::OpenSdlFrontEnd(window, &whyNoWindow);
  }
#endif
  if (!frontEnd) frontEnd = pc::OpenTerminalFrontEnd();
  const int status = pc::RunProgram(*frontEnd, ZirkovanMain);
  frontEnd.reset();  // the terminal is itself again before anything more is written

  // A display was named but could not be opened: say why the game ran in
  // the terminal, once the terminal can show it.
  auto named = [](const char* variable) {
    const char* value = std::getenv(variable);
    return value != nullptr && *value != 0;
  };
  if (!whyNoWindow.empty() && (named("DISPLAY") || named("WAYLAND_DISPLAY"))) {
    std::fprintf(stderr, "zirkovan: no window could be opened, so the game ran in the terminal: %s\n",
                 whyNoWindow.c_str());
  }
  return status;
}
