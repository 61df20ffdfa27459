// Interrupt, terminate and hangup end the program like a closed window.
#include <signal.h>

#include <csignal>

#include "frontends/window/sdl_exchange.hpp"
#include "frontends/window/sdl_exit_deadline.hpp"

namespace pc::sdl {
namespace {

struct sigaction savedInterrupt {
}, savedTerminate{}, savedHangup{};

void OnStopSignal(int signal) {
  if (SignalStop()) {
    std::signal(signal, SIG_DFL);  // asked twice: do not wait for the program
    std::raise(signal);
  }
}

}  // namespace

StopSignals::StopSignals() {
  ClearStop();
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, &savedInterrupt);
  sigaction(SIGTERM, &action, &savedTerminate);
  sigaction(SIGHUP, &action, &savedHangup);
  InstallExitDeadline();
}

StopSignals::~StopSignals() {
  sigaction(SIGINT, &savedInterrupt, nullptr);
  sigaction(SIGTERM, &savedTerminate, nullptr);
  sigaction(SIGHUP, &savedHangup, nullptr);
  RemoveExitDeadline();
}

}  // namespace pc::sdl
