/*
 * Lets a program run against real or virtual time while logging its screen activity and feeding it
 * scheduled keys. SleepUntil is the hub: it finishes the open burst, hands it to the driver, then
 * loops between pushing due keys and sleeping until the deadline or next key. Observe, also
 * reached through Service, opens and fills bursts by comparing screen counters with those last
 * seen. Times are nanoseconds from the front end's start, converted to input clocks at the
 * interface.
 */
#include "paced_front_end.hpp"

#include <algorithm>
#include <cerrno>

namespace bench {
namespace {

// A halt this much longer than a tick is a wait for a key, not for the timer.
constexpr std::int64_t kInputWaitNanos = 20'000'000;

// Rounds up so that converting back never lands before the deadline: at 1193182 Hz one clock is
// 838.1 ns, and 839 converts back to 1 where 838 would give 0.
std::int64_t ClocksToNanosCeil(std::int64_t clocks) {
  // The product passes 64 bits beyond about 9.2e9 clocks, hence the wider type.
  const __int128 scaled = static_cast<__int128>(clocks) * kNanosPerSecond;
  return static_cast<std::int64_t>((scaled + pc::kPitInputHz - 1) / pc::kPitInputHz);
}

std::int64_t NanosToClocks(std::int64_t nanos) {
  return static_cast<std::int64_t>(static_cast<__int128>(nanos) * pc::kPitInputHz / kNanosPerSecond);
}

}  // namespace

std::int64_t MonotonicNanos() {
  return pc::host::MonotonicNanos();  // the clock the host's sleeps are on
}

PacedFrontEnd::PacedFrontEnd(bool realClock, pc::TimeOfDay startTime, Driver driver)
    : real_(realClock), startTime_(startTime), driver_(std::move(driver)) {
  if (real_) {
    // The host's default slack would make every tick wake that late.
    pc::host::UseFineTimerSlack();
    startNanos_ = MonotonicNanos();
  }
}

std::int64_t PacedFrontEnd::NowNanos() const {
  return real_ ? MonotonicNanos() - startNanos_ : virtualNanos_;
}

std::int64_t PacedFrontEnd::NowClocks() {
  return NanosToClocks(NowNanos());
}

void PacedFrontEnd::TypeKeyAt(std::int64_t atNanos, pc::Key key) {
  // upper_bound puts a key after those already set for the same time, so equal times keep their
  // typing order.
  auto at = std::upper_bound(keys_.begin(), keys_.end(), atNanos,
                             [](std::int64_t t, const TypedKey& k) { return t < k.atNanos; });
  keys_.insert(at, TypedKey{atNanos, key});
}

void PacedFrontEnd::Observe() {
  if (observing_) return;
  observing_ = true;
  const std::uint64_t generation = pc::ScreenGeneration();
  if (generation != seenGeneration_) {
    const std::uint64_t dac = pc::DacRegisterWrites();
    const std::int64_t now = NowNanos();
    if (!inBurst_) {
      inBurst_ = true;
      waitReported_ = false;
      Burst burst;
      burst.startNanos = now;
      burst.wakeNanos = lastWake_;
      burst.wakeDeadlineNanos = lastWakeDeadline_;
      bursts_.push_back(burst);
    }
    Burst& burst = bursts_.back();
    const std::uint64_t dacDelta = dac - seenDacWrites_;
    const std::uint64_t total = generation - seenGeneration_;
    burst.dacWrites += dacDelta;
    // A generation up by 20 with 16 DAC writes leaves 4 other changes; the test keeps the unsigned
    // difference from wrapping.
    burst.otherChanges += total > dacDelta ? total - dacDelta : 0;
    if (dacDelta > 0 && burst.firstDacNanos < 0) burst.firstDacNanos = now;
    seenGeneration_ = generation;
    seenDacWrites_ = dac;
  }
  observing_ = false;
}

void PacedFrontEnd::CloseBurst() {
  if (!inBurst_) return;
  inBurst_ = false;
  if (driver_.onBurst) driver_.onBurst(*this, bursts_.back());
}

bool PacedFrontEnd::PushDueKeys() {
  bool typed = false;
  const std::int64_t now = NowNanos();
  while (!keys_.empty() && keys_.front().atNanos <= now) {
    pc::PushKey(keys_.front().key);
    typed_.push_back({now, keys_.front().key});
    keys_.pop_front();
    typed = true;
    // A typed key ends the reported wait, so the next long one is reported again.
    waitReported_ = false;
  }
  return typed;
}

void PacedFrontEnd::SleepToNanos(std::int64_t target, bool punctual) {
  if (!real_) {
    if (target > virtualLimitNanos_) throw VirtualTimeLimit{};
    virtualNanos_ = std::max(virtualNanos_, target);
    return;
  }
  const std::int64_t absolute = startNanos_ + target;
  // As the window does: a sleep through several ticks ends punctually.
  if (punctual) {
    pc::host::SleepUntilNanosPunctually(absolute, spinMarginNanos_);
  } else {
    pc::host::SleepUntilNanos(absolute);
  }
}

void PacedFrontEnd::SleepUntil(std::int64_t deadlineClocks, bool wakeOnInput) {
  // Must precede CloseBurst, or drawing done just before this halt would miss its burst.
  Observe();
  CloseBurst();
  const std::int64_t deadline = ClocksToNanosCeil(deadlineClocks);
  bool typed = false;
  for (;;) {
    typed |= PushDueKeys();
    const std::int64_t now = NowNanos();
    if ((wakeOnInput && typed) || now >= deadline) break;
    // Reported once until a key is typed or a new burst opens.
    if (wakeOnInput && !waitReported_ && deadline - now > kInputWaitNanos) {
      waitReported_ = true;
      if (driver_.onInputWait) driver_.onInputWait(*this);
      continue;  // the driver may have typed a key already due
    }
    std::int64_t target = deadline;
    // Waking at the next key's time lets the loop push it before sleeping on.
    if (!keys_.empty()) target = std::min(target, keys_.front().atNanos);
    SleepToNanos(target, !wakeOnInput);
  }
  lastWake_ = NowNanos();
  lastWakeDeadline_ = deadline;
}

}  // namespace bench
