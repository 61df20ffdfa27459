// The game binary: the window where a display exists, the terminal otherwise.
#include <getopt.h>

#include <cstdio>
#include <memory>
#include <string>

#include "game/program.hpp"
#include "game/record.hpp"
#include "platform/input_record.hpp"
#include "platform/machine.hpp"
#include "platform/terminal/terminal_frontend.hpp"
#ifdef ZK_HAVE_SDL
#include "platform/host/host_clock.hpp"
#include "platform/host/tick_input.hpp"
#include "platform/sdl/sdl_frontend.hpp"
#endif

namespace {

// Turns the command line into window settings, opens a front end and runs the game on it, ending
// with the code RunProgram returns. Options are checked first, then a replay or a recording is
// prepared, and only then is the window opened, so a bad option or record file ends the program
// with this code before the game starts.
constexpr int kMisuse = 2;

// The window's options for keeping a run and showing it again, and for
// holding still while away.
struct RunOptions {
  // Empty means not asked for, so an empty name, as in --replay=, counts as no option.
  std::string recordInput;  // --record-input FILE
  std::string replay;       // --replay FILE
  bool pauseWhenInactive = true;
};

bool ParseRunOptions(int argc, char** argv, RunOptions& options) {
  // Numbers from 1000 up cannot clash with the '?' that getopt_long returns for an unknown option,
  // which falls to the default case.
  enum : int { kRecordInput = 1000, kReplay, kNoPause };
  static const option kLong[] = {{"record-input", required_argument, nullptr, kRecordInput},
                                 {"replay", required_argument, nullptr, kReplay},
                                 {"no-pause-when-inactive", no_argument, nullptr, kNoPause},
                                 {nullptr, 0, nullptr, 0}};
  for (int c; (c = getopt_long(argc, argv, "", kLong, nullptr)) != -1;) {
    switch (c) {
      case kRecordInput:
        options.recordInput = optarg;
        break;
      case kReplay:
        options.replay = optarg;
        break;
      case kNoPause:
        options.pauseWhenInactive = false;
        break;
      default:
        return false;
    }
  }
  // After the loop optind is the first word that is no option; anything left there is refused.
  if (optind != argc || (!options.recordInput.empty() && !options.replay.empty())) {
    std::fputs("zirkovan: --record-input and --replay do not go together, and there are no arguments\n",
               stderr);
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  RunOptions run;
  if (!ParseRunOptions(argc, argv, run)) return kMisuse;
  std::unique_ptr<pc::FrontEnd> frontEnd;
#ifdef ZK_HAVE_SDL
  pc::host::TickInput input;
  pc::WindowOptions window;
  window.pauseWhenInactive = run.pauseWhenInactive;
  if (!run.replay.empty()) {
    pc::InputRecord record;
    std::string error;
    if (!pc::ReadInputRecord(run.replay, record, error)) {
      std::fprintf(stderr, "zirkovan: %s\n", error.c_str());
      return kMisuse;
    }
    // The run starts from the time and the record file it started from.
    window.startTime = record.start;
    if (!pc::RestoreFile(kRecordFileName, record.recordFile)) {
      std::fprintf(stderr, "zirkovan: cannot put back %s\n", kRecordFileName);
      return kMisuse;
    }
    // The start time and record file are taken out above, since the move gives the record away.
    input.Replay(std::move(record));
    window.tickInput = &input;
  } else if (!run.recordInput.empty()) {
    window.startTime = pc::host::LocalTimeOfDay();
    std::string error;
    // The recording gets the same start time as the window, and the record file's bytes as they
    // stand before play can change them.
    if (!input.Record(run.recordInput, *window.startTime, pc::ReadFileBytes(kRecordFileName), error)) {
      std::fprintf(stderr, "zirkovan: %s\n", error.c_str());
      return kMisuse;
    }
    window.tickInput = &input;
  }
  frontEnd = pc::OpenSdlFrontEnd(window);
  // Without a window a plain run goes on to the terminal, but one with --replay or --record-input
  // ends here with code 2.
  if (!frontEnd && window.tickInput != nullptr) {
    std::fputs("zirkovan: recording and replaying need a window\n", stderr);
    return kMisuse;
  }
#else
  if (argc > 1) {
    std::fputs("zirkovan: built without a window, so without options\n", stderr);
    return kMisuse;
  }
#endif
  if (!frontEnd) frontEnd = pc::OpenTerminalFrontEnd();
  return pc::RunProgram(*frontEnd, ZirkovanMain);
}
