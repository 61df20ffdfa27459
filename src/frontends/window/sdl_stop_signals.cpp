// Every signal whose default would end the process (interrupt, terminate,
// hangup, the user's, alarms, a broken pipe, ...) ends the program like a
// closed window, so a recording is put in place; a file size limit is
// ignored, so a write past it fails and is told.
#include <signal.h>

#include <csignal>
#include <vector>

#include "frontends/window/sdl_exchange.hpp"
#include "frontends/window/sdl_exit_deadline.hpp"
#include "host/posix/ending_signals.hpp"

namespace pc::sdl {
namespace {

std::vector<int> savedSignals;
std::vector<struct sigaction> savedActions;

void Install(int signal, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  struct sigaction old {};
  if (sigaction(signal, &action, &old) == 0) {
    savedSignals.push_back(signal);
    savedActions.push_back(old);
  }
}

void OnStopSignal(int signal) {
  if (SignalStop()) {
    std::signal(signal, SIG_DFL);  // asked twice: do not wait for the program
    std::raise(signal);
  }
}

}  // namespace

StopSignals::StopSignals() {
  ClearStop();
  for (int signal : host::EndingSignals()) Install(signal, OnStopSignal);
  Install(SIGXFSZ, SIG_IGN);
  InstallExitDeadline();
}

StopSignals::~StopSignals() {
  for (std::size_t i = 0; i < savedSignals.size(); ++i) sigaction(savedSignals[i], &savedActions[i], nullptr);
  savedSignals.clear();
  savedActions.clear();
  RemoveExitDeadline();
}

}  // namespace pc::sdl
