// Helpers for tests that run the timer on the headless machine.
#pragma once

#include <cstdint>

#include "platform/machine.hpp"
#include "platform/platform.hpp"

namespace timer_probe {

// What the interval timer and vector 8 held when the exit chain reached an
// exit procedure installed before the timer's own.
struct TimerAtExit {
  bool recorded = false;
  std::uint32_t divisor = 0;
  std::uint8_t controlByte = 0;
  pc::InterruptHandler vector8 = nullptr;
};
inline TimerAtExit atExit;

inline void RecordTimerAtExit() {
  atExit = {true, pc::PitDivisor(), pc::PitLastControlByte(), pc::GetInterruptVector(pc::kTimerVector)};
}

// Call before InitTimer, so the timer's exit procedure has to chain to it.
inline void InstallExitRecorder() {
  atExit = {};
  pc::SetExitProc(RecordTimerAtExit);
}

// Halts until k more timer interrupts have been delivered.
inline void AwaitTicks(std::uint64_t k) {
  const std::uint64_t target = pc::TimerInterruptsDelivered() + k;
  while (pc::TimerInterruptsDelivered() < target) pc::WaitForInterrupt();
}

}  // namespace timer_probe
