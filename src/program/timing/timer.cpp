// The fast tick timer. The interval timer runs twenty times faster than the
// system expects, so the system's own handler only sees every twentieth tick
// and the time of day keeps (nearly) its pace.
#include "program/timing/timer.hpp"

#include "platform/platform.hpp"

volatile std::uint16_t TickCounter = 0;
volatile bool TimerRunning = false;

namespace {

constexpr std::uint16_t kRateMultiplier = 20;
constexpr std::uint16_t kUnitsPerTick = 3;
constexpr std::uint8_t kPitControlRateGenerator = 0x34;  // counter 0, low then high byte, mode 2, binary

pc::InterruptHandler PreviousTimerHandler = nullptr;
pc::ExitProcedure SavedExitProc = nullptr;
std::int16_t ChainCountdown = 0;

void SetTimerRate(std::uint16_t multiplier) {
  // 65536 is written as 0, which the counter takes as 65536.
  const auto divisor = static_cast<std::uint16_t>(65536u / multiplier);
  pc::OutPort(pc::kPitControlPort, kPitControlRateGenerator);
  pc::OutPort(pc::kPitCounter0Port, static_cast<std::uint8_t>(divisor & 0xFF));
  pc::OutPort(pc::kPitCounter0Port, static_cast<std::uint8_t>(divisor >> 8));
}

void TimerTick() {
  if (TimerRunning) TickCounter = static_cast<std::uint16_t>(TickCounter + kUnitsPerTick);
  ChainCountdown = static_cast<std::int16_t>(ChainCountdown - 1);
  if (ChainCountdown == 0) {
    ChainCountdown = kRateMultiplier;
    // The system's handler acknowledges the interrupt controller itself.
    pc::CallAsInterrupt(PreviousTimerHandler);
  } else {
    pc::OutPort(pc::kPicCommandPort, pc::kEndOfInterrupt);
  }
}

void TimerExitProc() {
  pc::SetExitProc(SavedExitProc);
  SetTimerRate(1);
  pc::SetInterruptVector(pc::kTimerVector, PreviousTimerHandler);
}

}  // namespace

void InitTimer() {
  // A fresh start each run: nothing of an earlier run may leak into this one.
  ChainCountdown = kRateMultiplier;
  TimerRunning = false;
  TickCounter = 0;
  SavedExitProc = pc::GetExitProc();
  pc::SetExitProc(TimerExitProc);
  // The handler must be in place before the rate goes up.
  PreviousTimerHandler = pc::GetInterruptVector(pc::kTimerVector);
  pc::SetInterruptVector(pc::kTimerVector, TimerTick);
  SetTimerRate(kRateMultiplier);
}

void StartTimer() {
  // The count is cleared before the handler may add to it.
  TickCounter = 0;
  TimerRunning = true;
}

void WaitTimer(std::uint16_t n) {
  if (!TimerRunning) StartTimer();
  while (TickCounter < n) {
    // Only the handler changes the count, by kUnitsPerTick a tick, so the
    // wait can halt through all the ticks still needed in one go.
    const auto ticks = static_cast<std::uint32_t>((n - TickCounter + kUnitsPerTick - 1) / kUnitsPerTick);
    pc::WaitForInterrupts(ticks);
  }
  TimerRunning = false;
}

bool TimerReached(std::uint16_t n) {
  return !TimerRunning || TickCounter >= n;
}

void StopTimer() {
  TimerRunning = false;
}
