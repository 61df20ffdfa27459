// The game binary: the window where a display exists, the terminal otherwise.
// The options are the machine's; the program itself takes none.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "game/program.hpp"
#include "game/record.hpp"
#include "host/program_arguments.hpp"
#include "host/standard_descriptors.hpp"
#include "launcher/options.hpp"
#include "platform/input_record.hpp"
#include "platform/machine.hpp"
#ifdef ZK_HAVE_SDL
#include "frontends/shared/tick_input.hpp"
#include "frontends/window/sdl_frontend.hpp"
#include "host/host_clock.hpp"
#include "host/host_files.hpp"
#endif
#ifndef _WIN32
#include "frontends/terminal/terminal_frontend.hpp"
#endif

namespace {

#ifndef _WIN32

pc::term::GraphicsMode TerminalMode(launcher::TerminalGraphics mode) {
  switch (mode) {
    case launcher::TerminalGraphics::Kitty:
      return pc::term::GraphicsMode::Kitty;
    case launcher::TerminalGraphics::Sixel:
      return pc::term::GraphicsMode::Sixel;
    case launcher::TerminalGraphics::Blocks:
      return pc::term::GraphicsMode::Blocks;
    case launcher::TerminalGraphics::None:
      return pc::term::GraphicsMode::None;
    case launcher::TerminalGraphics::Auto:
      break;
  }
  return pc::term::GraphicsMode::Auto;
}
#endif

}  // namespace

int main(int argc, char** argv) {
  // Before any front end makes a descriptor that a closed 0, 1 or 2 would get.
  pc::host::OpenStandardDescriptors();
  pc::host::ProgramArguments arguments(argc, argv);
  const launcher::Options options = launcher::ParseOptions(arguments.Count(), arguments.Values());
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
  pc::host::TickInput input;
  pc::WindowOptions window;
  window.fullscreen = options.windowMode == launcher::WindowMode::Fullscreen;
  window.scale = options.scale;
  window.pauseWhenInactive = options.pauseWhenInactive;
  if (!options.replay.empty()) {
    pc::InputRecord record;
    std::string error;
    if (!pc::ReadInputRecord(options.replay, record, error)) {
      std::fprintf(stderr, "zirkovan: %s\n", error.c_str());
      return launcher::kMisuseStatus;
    }
    // The run starts from the time of day and the record file it started from.
    window.startTime = record.start;
    if (!pc::host::RestoreFile(kRecordFileName, record.recordFile)) {
      std::fprintf(stderr, "zirkovan: cannot put back %s as the run found it\n", kRecordFileName);
      return launcher::kMisuseStatus;
    }
    input.Replay(std::move(record));
    window.tickInput = &input;
  } else if (!options.recordInput.empty()) {
    window.startTime = pc::host::LocalTimeOfDay();
    std::string error;
    if (!input.Record(options.recordInput, *window.startTime, pc::host::SnapshotFile(kRecordFileName),
                      error)) {
      std::fprintf(stderr, "zirkovan: cannot record: %s\n", error.c_str());
      return launcher::kMisuseStatus;
    }
    window.tickInput = &input;
  }
  if (!options.terminal) frontEnd = pc::OpenSdlFrontEnd(window, &whyNoWindow);
  if (!frontEnd && window.tickInput != nullptr) {
    std::fprintf(stderr, "zirkovan: recording and replaying need a window: %s\n", whyNoWindow.c_str());
    return launcher::kMisuseStatus;
  }
#else
  if (!options.recordInput.empty() || !options.replay.empty()) {
    std::fputs("zirkovan: recording and replaying need the window, which this build lacks\n", stderr);
    return launcher::kMisuseStatus;
  }
#endif
#ifdef _WIN32
  // No terminal to fall back on (the launcher refuses one).
  if (!frontEnd) {
    std::fprintf(stderr, "zirkovan: no window could be opened: %s\n", whyNoWindow.c_str());
    return 1;
  }
#else
  if (!frontEnd) frontEnd = pc::OpenTerminalFrontEnd(TerminalMode(options.terminalGraphics));
#endif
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
