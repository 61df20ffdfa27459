// The game binary: the window where a display exists, the terminal otherwise.
// The options are the machine's; the program itself takes none.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "host/host_files.hpp"
#include "host/input_record_file.hpp"
#include "host/program_arguments.hpp"
#include "host/recording_file.hpp"
#include "host/standard_descriptors.hpp"
#include "host/utf8_paths.hpp"
#include "launcher/options.hpp"
#include "launcher/settings_file.hpp"
#include "platform/input_record.hpp"
#include "platform/machine.hpp"
#include "platform/run_input.hpp"
#include "program/game/program.hpp"
#include "program/game/record.hpp"
#ifdef ZK_HAVE_SDL
#include "frontends/window/sdl_frontend.hpp"
#endif
#ifndef _WIN32
#include "frontends/terminal/terminal_frontend.hpp"
#endif

namespace {

// The window's title, for a message box that says why the game could not start.
constexpr std::string_view kTitle = "Zirkovan";

int Problem(const std::string& text, int status) {
  pc::host::SayProblem(text, kTitle);
  return status;
}

pc::KeyRepeatMode KeyRepeatOf(launcher::KeyRepeat repeat) {
  switch (repeat) {
    case launcher::KeyRepeat::Pc:
      return pc::KeyRepeatMode::Pc;
    case launcher::KeyRepeat::Host:
      return pc::KeyRepeatMode::Host;
    case launcher::KeyRepeat::Off:
      break;
  }
  return pc::KeyRepeatMode::Off;
}

}  // namespace

int main(int argc, char** argv) {
  // Before any front end makes a descriptor that a closed 0, 1 or 2 would get.
  pc::host::OpenStandardDescriptors();
  pc::host::ProgramArguments arguments(argc, argv);
  pc::UseFileStore(&pc::host::ProgramFiles());
  const launcher::Options options =
      launcher::ParseCommandLineAndSettings(arguments.Count(), arguments.Values());
  switch (options.action) {
    case launcher::Action::ShowHelp:
      std::fputs(launcher::HelpText().c_str(), stdout);
      return 0;
    case launcher::Action::ShowVersion:
      std::fputs(launcher::VersionText().c_str(), stdout);
      return 0;
    case launcher::Action::PrintSettings:
      std::fputs(launcher::SettingsText(options).c_str(), stdout);
      return 0;
    case launcher::Action::Misuse:
      return Problem(launcher::MisuseText(options), launcher::kMisuseStatus);
    case launcher::Action::Run:
      break;
  }
  if (auto error = launcher::EnterFolder(options)) return Problem(*error + "\n", launcher::kMisuseStatus);
  if (auto note = launcher::RecordNote(options, kRecordFileName)) std::fprintf(stderr, "%s\n", note->c_str());

  // The keyboard is the machine's: every front end hands over what the host
  // saw of a key, and this setting decides what repeats a held one.
  pc::SetKeyRepeat(KeyRepeatOf(options.keyRepeat));
  pc::SetLanguage(options.language);
  // A replay is read whole before anything starts; it plays against a
  // record file of its own and leaves the player's alone.
  pc::RunInput input;
  if (!options.replay.empty()) {
    pc::InputRecord record;
    std::string error;
    if (!pc::host::ReadInputRecord(pc::host::PathOf(options.replay), record, error)) {
      return Problem("zirkovan: " + error + "\n", launcher::kMisuseStatus);
    }
    input = pc::ReplayOf(std::move(record), kRecordFileName);
  }

  // A recording that may not go where it is asked refuses before anything starts.
  if (!options.recordInput.empty()) {
    if (auto refusal = pc::host::RecordingFile::Refusal(pc::host::PathOf(options.recordInput))) {
      return Problem("zirkovan: cannot record: " + *refusal + "\n", launcher::kMisuseStatus);
    }
  }

  // The player's keys, which every front end gives as the game's keys.
  const pc::shared::KeyMap keys = pc::shared::MapOf(options.keys);
  std::unique_ptr<pc::FrontEnd> frontEnd;
  std::string whyNoWindow;
  std::string keysNote;
#ifdef ZK_HAVE_SDL
  pc::WindowOptions window;
  window.fullscreen = options.windowMode == launcher::WindowMode::Fullscreen;
  window.scale = options.scale;
  window.scaling = options.scaling == launcher::Scaling::Integer  ? pc::sdl::Scaling::Integer
                   : options.scaling == launcher::Scaling::Smooth ? pc::sdl::Scaling::Smooth
                                                                  : pc::sdl::Scaling::Sharp;
  window.pauseWhenInactive = options.pauseWhenInactive;
  window.keys = keys;
  window.keepWindow = true;
  window.forgetWindow = options.forgetWindow;
  window.sizeGiven = options.origin.contains("scale");
  window.modeGiven = options.origin.contains("fullscreen");
  if (!options.terminal) frontEnd = pc::OpenSdlFrontEnd(window, &whyNoWindow);
#endif
#ifdef _WIN32
  // No terminal to fall back on (the launcher refuses one).
  if (!frontEnd) {
    return Problem("zirkovan: no window could be opened: " + whyNoWindow + "\n", 1);
  }
#else
  if (!frontEnd) frontEnd = pc::OpenTerminalFrontEnd(options.terminalGraphics, keys, &keysNote);
#endif

  // The recording is begun once the front end runs.
  pc::host::RecordingFile recording;
  if (!options.recordInput.empty()) {
    std::string error;
    if (!recording.Open(pc::host::PathOf(options.recordInput), error)) {
      frontEnd.reset();
      return Problem("zirkovan: cannot record: " + error + "\n", launcher::kMisuseStatus);
    }
    input = pc::RecordingTo(recording, kRecordFileName);
  }
  const int status = pc::RunProgram(*frontEnd, ZirkovanMain, std::move(input));
  frontEnd.reset();  // the terminal is itself again before anything more is written
  if (!keysNote.empty()) std::fprintf(stderr, "zirkovan: %s\n", keysNote.c_str());
  if (const auto problem = recording.Finish())
    std::fprintf(stderr, "zirkovan: the recording was not put in place, what was there stays: %s\n",
                 problem->c_str());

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
