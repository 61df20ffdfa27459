// The interrupt vectors, and the system's timer handler that vector 8 holds
// at power-on.
#include "platform/machine_state.hpp"

namespace pc {
using namespace detail;

namespace {

void SystemTimerTick() {
  ++M.systemTicks;
  OutPort(kPicCommandPort, kEndOfInterrupt);
}

}  // namespace

InterruptHandler GetInterruptVector(std::uint8_t vector) {
  DeliverDue();
  return M.vectors[vector];
}

void SetInterruptVector(std::uint8_t vector, InterruptHandler handler) {
  DeliverDue();
  M.vectors[vector] = handler;
}

void CallAsInterrupt(InterruptHandler handler) {
  if (handler) handler();
}

InterruptHandler SystemTimerHandler() {
  return SystemTimerTick;
}

}  // namespace pc
