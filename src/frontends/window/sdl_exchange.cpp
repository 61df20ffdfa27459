#include "frontends/window/sdl_exchange.hpp"

#include <sys/eventfd.h>
#include <unistd.h>

#include <csignal>

#include "frontends/window/sdl_exit_deadline.hpp"

namespace pc::sdl {
namespace {

std::atomic<bool> stopSignalled{false};
static_assert(std::atomic<bool>::is_always_lock_free);

void OnStopSignal(int signal) {
  ArmExitDeadline();  // in case the program's thread never looks
  if (stopSignalled.exchange(true)) {
    std::signal(signal, SIG_DFL);  // asked twice: do not wait for the program
    std::raise(signal);
  }
}

}  // namespace

Exchange::Exchange() : wakeFd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

Exchange::~Exchange() {
  if (wakeFd >= 0) close(wakeFd);
}

void Exchange::WakeDisplay() {
  if (wakeThroughFd) {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = write(wakeFd, &one, sizeof one);
    return;
  }
  SDL_Event wake{};
  wake.type = wakeEvent;
  SDL_PushEvent(&wake);
}

StopSignals::StopSignals() {
  stopSignalled = false;
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, &savedInterrupt_);
  sigaction(SIGTERM, &action, &savedTerminate_);
  sigaction(SIGHUP, &action, &savedHangup_);
  InstallExitDeadline();
}

StopSignals::~StopSignals() {
  sigaction(SIGINT, &savedInterrupt_, nullptr);
  sigaction(SIGTERM, &savedTerminate_, nullptr);
  sigaction(SIGHUP, &savedHangup_, nullptr);
  RemoveExitDeadline();
}

bool StopSignalled() {
  return stopSignalled;
}

}  // namespace pc::sdl
