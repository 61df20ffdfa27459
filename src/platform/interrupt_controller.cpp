// The interrupt controller: one timer request in service until the end of
// interrupt; the delivery itself is the core's (machine.cpp).
#include "platform/machine_state.hpp"

namespace pc {
using namespace detail;

void detail::PicOut(std::uint8_t value) {
  if (value == kEndOfInterrupt) {
    ++M.eois;
    M.inService = false;
  }
}

std::uint64_t TimerInterruptsDelivered() {
  return M.delivered;
}

std::uint64_t EndOfInterruptsReceived() {
  return M.eois;
}

bool InterruptInService() {
  return M.inService;
}

}  // namespace pc
