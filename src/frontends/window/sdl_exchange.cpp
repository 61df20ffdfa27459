#include "frontends/window/sdl_exchange.hpp"

#ifndef _WIN32
#include <sys/eventfd.h>
#include <unistd.h>
#endif

#include "frontends/window/sdl_exit_deadline.hpp"

namespace pc::sdl {
namespace {

std::atomic<bool> stopSignalled{false};
static_assert(std::atomic<bool>::is_always_lock_free);

}  // namespace

// Only X has a connection to wait on beside a descriptor (sdl_display.cpp);
// Windows wakes the display thread through SDL's events.
#ifdef _WIN32
Exchange::Exchange() = default;
Exchange::~Exchange() = default;
#else
Exchange::Exchange() : wakeFd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

Exchange::~Exchange() {
  if (wakeFd >= 0) close(wakeFd);
}
#endif

void Exchange::WakeDisplay() {
#ifndef _WIN32
  if (wakeThroughFd) {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = write(wakeFd, &one, sizeof one);
    return;
  }
#endif
  SDL_Event wake{};
  wake.type = wakeEvent;
  SDL_PushEvent(&wake);
}

bool SignalStop() {
  ArmExitDeadline();  // in case the program's thread never looks
  return stopSignalled.exchange(true);
}

void ClearStop() {
  stopSignalled = false;
}

bool StopSignalled() {
  return stopSignalled;
}

}  // namespace pc::sdl
