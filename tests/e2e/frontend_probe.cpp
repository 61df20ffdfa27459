// A small program on the real front ends for the end-to-end tests and the
// benchmarks: it shows a known screen, reports the keys it reads, ends by the
// break key or a closed window, or times a fade. It reports on standard
// output, one line per event.
//
//   zk-frontend-probe screen   graphics test screen, then waits for a key
//   zk-frontend-probe text     text test screen, then waits for a key
//   zk-frontend-probe changes  graphics test screen; each key but 'q' makes the next small change
//   zk-frontend-probe keys     prints every code read, until it reads 'q'
//   zk-frontend-probe break    polls for keys like a menu; an exit procedure reports the end
//   zk-frontend-probe fade N   fades the graphics test screen in and out N times, printing seconds
//   zk-frontend-probe pad      plugs in a virtual game controller once the window starts its
//                              controllers, works it, and prints every code read until Esc
//   zk-frontend-probe stall    like break, but then never calls the platform again (a stuck program)
//
// ZK_TEST_KEY_REPEAT=off|pc|host sets the keyboard's repeat, ZK_TEST_SCALING=sharp|integer|smooth
// the window's scaling, and ZK_TEST_FULLSCREEN (set) starts it full screen.
// With ZK_TEST_GPU_PROBE=ask in the environment the window asks whether
// there is a GPU even where there is no GPU device, and with =gpu it also
// takes a software OpenGL for a GPU, so that the probe and the switch to the
// GPU's renderer can be tested on a machine without one.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "frontends/terminal/terminal_frontend.hpp"
#include "platform/machine.hpp"
#include "platform/platform.hpp"
#include "program/graphics/palette.hpp"
#include "program/graphics/startup.hpp"
#include "program/timing/console_keys.hpp"
#include "program/timing/timer.hpp"
#include "test_screens.hpp"
#ifdef ZK_HAVE_SDL
#include <SDL.h>

#include <thread>

#include "frontends/window/sdl_frontend.hpp"
#include "frontends/window/sdl_probe.hpp"
#endif

namespace {

void Say(const std::string& line) {
  for (char c : line) pc::ConsoleWriteChar(static_cast<std::uint8_t>(c));
  pc::ConsoleWriteChar('\n');
}

void WaitAnyKey() {
  while (!pc::ConsoleInputReady()) pc::WaitForInput();
  pc::ConsoleReadNoEcho();
}

void ReportExit() {
  Say("exit procedure ran");
}

int fadeRounds = 1;

void RunFades() {
  InitTimer();
  e2e::DrawGraphicsTestScreen();
  VideoMode = 0x0902;
  InitPalette();
  ApplyPalette(PaletteTable, 0);
  for (int i = 0; i < fadeRounds; ++i) {
    for (std::uint8_t target : {std::uint8_t{100}, std::uint8_t{0}}) {
      const auto start = std::chrono::steady_clock::now();
      FadeTo(PaletteTable, target, 3);
      const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
      char line[64];
      std::snprintf(line, sizeof line, "fade %s %.4f", target == 100 ? "in" : "out", took.count());
      Say(line);
    }
  }
}

#ifdef ZK_HAVE_SDL
// A player on a virtual controller, on a thread of its own beside the
// window's: it waits for the window to start its controllers (which it does
// after its first picture), plugs one in, and presses and pushes.
void WorkVirtualPad() {
  using namespace std::chrono_literals;
  const auto until = std::chrono::steady_clock::now() + 10s;
  while (SDL_WasInit(SDL_INIT_GAMECONTROLLER) == 0) {
    if (std::chrono::steady_clock::now() > until) {
      std::puts("controllers never started");
      return;
    }
    std::this_thread::sleep_for(10ms);
  }
  SDL_VirtualJoystickDesc desc{};
  desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
  desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
  desc.naxes = SDL_CONTROLLER_AXIS_MAX;
  desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
  const int index = SDL_JoystickAttachVirtualEx(&desc);
  SDL_Joystick* pad = index >= 0 ? SDL_JoystickOpen(index) : nullptr;
  if (pad == nullptr) {
    std::printf("no virtual controller: %s\n", SDL_GetError());
    return;
  }
  std::puts("pad plugged in");
  // The window looks for new controllers about once a second.
  std::this_thread::sleep_for(1500ms);
  auto button = [&](SDL_GameControllerButton b, std::chrono::milliseconds held) {
    SDL_JoystickSetVirtualButton(pad, b, 1);
    std::this_thread::sleep_for(held);
    SDL_JoystickSetVirtualButton(pad, b, 0);
    std::this_thread::sleep_for(200ms);
  };
  button(SDL_CONTROLLER_BUTTON_A, 50ms);
  button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, 1200ms);
  // A small wobble of the stick, then a push right and back.
  SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTX, 8000);
  std::this_thread::sleep_for(100ms);
  SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTX, 32767);
  std::this_thread::sleep_for(100ms);
  SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTX, 0);
  std::this_thread::sleep_for(200ms);
  button(SDL_CONTROLLER_BUTTON_Y, 50ms);
  button(SDL_CONTROLLER_BUTTON_BACK, 50ms);
  SDL_JoystickClose(pad);
}
#endif

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "screen";
  if (argc > 2) fadeRounds = std::max(1, std::atoi(argv[2]));
  // The keyboard's repeat setting, as --key-repeat gives it to the game.
  if (const char* repeat = std::getenv("ZK_TEST_KEY_REPEAT"); repeat != nullptr) {
    const std::string word = repeat;
    pc::SetKeyRepeat(word == "pc"     ? pc::KeyRepeatMode::Pc
                     : word == "host" ? pc::KeyRepeatMode::Host
                                      : pc::KeyRepeatMode::Off);
  }
  std::unique_ptr<pc::FrontEnd> frontEnd;
#ifdef ZK_HAVE_SDL
  if (const char* probe = std::getenv("ZK_TEST_GPU_PROBE"); probe != nullptr) {
    pc::sdl::AskWithoutGpuDevice(std::strcmp(probe, "ask") == 0);
    pc::sdl::CountSoftwareOpenGlAsGpu(std::strcmp(probe, "gpu") == 0);
  }
  pc::WindowOptions window;
  window.fullscreen = std::getenv("ZK_TEST_FULLSCREEN") != nullptr;
  if (const char* scaling = std::getenv("ZK_TEST_SCALING"); scaling != nullptr) {
    const std::string word = scaling;
    window.scaling = word == "integer"  ? pc::sdl::Scaling::Integer
                     : word == "smooth" ? pc::sdl::Scaling::Smooth
                                        : pc::sdl::Scaling::Sharp;
  }
  frontEnd = pc::OpenSdlFrontEnd(window);
#endif
  if (!frontEnd) frontEnd = pc::OpenTerminalFrontEnd();
  std::setvbuf(stdout, nullptr, _IOLBF, 0);

  return pc::RunProgram(*frontEnd, [&] {
    if (mode == "screen" || mode == "text") {
      if (mode == "screen") {
        e2e::DrawGraphicsTestScreen();
      } else {
        e2e::DrawTextTestScreen();
      }
      e2e::AnnounceReady();
      WaitAnyKey();
      Say("done");
    } else if (mode == "changes") {
      e2e::DrawGraphicsTestScreen();
      Say("ready");
      for (int step = 1;; ++step) {
        while (!pc::ConsoleInputReady()) pc::WaitForInput();
        if (pc::ConsoleReadNoEcho() == 'q') break;
        e2e::ChangeGraphicsTestScreen(step);
        Say("changed " + std::to_string(step));
      }
    } else if (mode == "keys") {
      Say("ready");
      for (;;) {
        const std::uint8_t code = pc::ConsoleReadNoEcho();
        Say(std::to_string(code));
        if (code == 'q') break;
      }
    } else if (mode == "break") {
      pc::SetExitProc(ReportExit);
      e2e::DrawGraphicsTestScreen();
      Say("ready");
      for (;;) {
        WaitKey();
        Say(std::to_string(ReadKey()));
      }
    } else if (mode == "pad") {
#ifdef ZK_HAVE_SDL
      std::thread player(WorkVirtualPad);
      player.detach();
#endif
      Say("ready");
      for (;;) {
        const std::uint8_t code = pc::ConsoleReadNoEcho();
        Say(std::to_string(code));
        if (code == 27) break;
      }
    } else if (mode == "stall") {
      pc::SetExitProc(ReportExit);
      e2e::DrawGraphicsTestScreen();
      pc::WaitForInterrupt();  // one halt: the screen goes to the window
      // Said past the platform, so that no call into it can follow.
      std::fputs("ready\n", stdout);
      std::fflush(stdout);
      for (;;) pause();  // stuck outside the platform; signals do not free it
    } else if (mode == "fade") {
      RunFades();
    } else {
      Say("unknown mode " + mode);
      pc::Terminate(2);
    }
  });
}
