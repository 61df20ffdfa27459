// The game binary: the window where a display exists, the terminal otherwise
// (or when --terminal-graphics asks for it).
#include <getopt.h>

#include <cstdio>
#include <memory>

#include "game/program.hpp"
#include "platform/host/standard_streams.hpp"
#include "platform/machine.hpp"
#include "platform/terminal/terminal_frontend.hpp"
#ifdef ZK_HAVE_SDL
#include "platform/sdl/sdl_frontend.hpp"
#endif

namespace {

constexpr int kUsageError = 2;

constexpr char kUsage[] = R"(Usage: zirkovan [--terminal-graphics=MODE]

Plays in a window where a graphics display exists, in the terminal otherwise.

  --terminal-graphics=MODE  play in this terminal, its VGA picture drawn as
                            auto (ask the terminal; the default without a display),
                            kitty, sixel, blocks (colour half blocks) or none
                            (no VGA: the game says so and ends)
  --help                    this text
)";

}  // namespace

int main(int argc, char** argv) {
  // Before any front end makes a descriptor that a closed 0, 1 or 2 would get.
  pc::host::EnsureStandardDescriptors();

  static const option kOptions[] = {
      {"terminal-graphics", required_argument, nullptr, 'g'},
      {"help", no_argument, nullptr, 'h'},
      {nullptr, 0, nullptr, 0},
  };
  pc::term::GraphicsMode graphics = pc::term::GraphicsMode::Auto;
  [[maybe_unused]] bool terminalAskedFor = false;
  for (int option; (option = getopt_long(argc, argv, "h", kOptions, nullptr)) != -1;) {
    if (option == 'g') {
      const auto mode = pc::term::ParseGraphicsMode(optarg);
      if (!mode) {
        std::fprintf(stderr,
                     "zirkovan: --terminal-graphics is auto, kitty, sixel, blocks or none, not '%s'\n",
                     optarg);
        return kUsageError;
      }
      graphics = *mode;
      terminalAskedFor = true;
    } else if (option == 'h') {
      std::fputs(kUsage, stdout);
      return 0;
    } else {
      std::fputs(kUsage, stderr);
      return kUsageError;
    }
  }
  if (optind < argc) {
    std::fprintf(stderr, "zirkovan: unexpected argument '%s'\n", argv[optind]);
    return kUsageError;
  }

  std::unique_ptr<pc::FrontEnd> frontEnd;
#ifdef ZK_HAVE_SDL
  if (!terminalAskedFor) frontEnd = pc::OpenSdlFrontEnd();
#endif
  if (!frontEnd) frontEnd = pc::OpenTerminalFrontEnd(graphics);
  return pc::RunProgram(*frontEnd, ZirkovanMain);
}
