// The host's steady clock as the front ends see it: interval-timer input
// clocks since the front end started, less the time the PC was held still
// (platform/held_time.hpp), and sleeping to an absolute deadline. The clock
// itself and the sleep are the operating system's (host/posix/host_clock.cpp,
// host/windows/host_clock.cpp); what is made of them here is the same on
// every host. The real front ends use it, the headless machine does not.
#pragma once

#include <cstdint>
#include <mutex>

#include "platform/held_time.hpp"
#include "platform/platform.hpp"

namespace pc::host {

inline constexpr std::int64_t kNanosPerSecond = 1'000'000'000;
inline constexpr std::int64_t kMillis = 1'000'000;  // a millisecond, in nanoseconds

// The host's monotonic clock in nanoseconds, on the epoch of
// std::chrono::steady_clock, so that a condition variable can wait for it.
std::int64_t MonotonicNanos();

// Asks the host to wake sleepers as close to their deadline as it can: the
// default timer slack (POSIX) or timer period (Windows) would make every
// tick wake late by that much, a good part of the program's short tick.
void UseFineTimerSlack();

// Sleeps until MonotonicNanos() reaches the deadline, or a little later.
void SleepUntilNanos(std::int64_t deadlineNanos);

// The local time of day now, in hundredths of a second.
TimeOfDay LocalTimeOfDay();

// A sleep through several ticks ends on the tick that finishes a game step
// or a wait. The host wakes a sleeper late, unevenly, and a step of exactly
// 74 ticks lies only just inside its bound (docs/PERFORMANCE.md, "Pace on the
// real clock"); so such a sleep wakes this much early and watches the clock
// for the rest. Once per game step that costs little ("CPU under Xvfb");
// single ticks are not treated so. The margin is the host's: 300 us on
// Linux, measured at the first call on Windows, whose timers wake later.
std::int64_t PunctualMarginNanos();
inline constexpr std::int64_t kPunctualFromNanos = 20'000'000;

// Clocks are derived from the nanosecond count each time rather than summed
// up, so the tick rate follows the host clock without drift.
class SteadyClock {
 public:
  static constexpr std::int64_t kNeverNanos = HeldTime::kNever;

  SteadyClock() : startNanos_(MonotonicNanos()) {}

  // The machine's clock: stands still while held.
  std::int64_t NowClocks() const {
    // The host's clock is read under the lock, as SetHeld reads it, so a
    // hold that comes meanwhile never makes a reading go back.
    std::lock_guard lock(mutex_);
    return held_.Inside(RawClocks());
  }
  // The first host instant at which NowClocks() reads at least clocks;
  // kNeverNanos while held (the release wakes the sleeper).
  std::int64_t DeadlineNanos(std::int64_t clocks) const {
    std::int64_t outside = 0;
    {
      std::lock_guard lock(mutex_);
      outside = held_.Outside(clocks);
    }
    if (outside >= HeldTime::kNever) return kNeverNanos;
    const __int128 scaled = static_cast<__int128>(outside) * kNanosPerSecond;
    const __int128 nanos = startNanos_ + (scaled + kPitInputHz - 1) / kPitInputHz;
    return nanos >= kNeverNanos ? kNeverNanos : static_cast<std::int64_t>(nanos);
  }
  std::int64_t StartNanos() const { return startNanos_; }

  // Holds the PC still (true) or lets it go on (false); returns whether that
  // changed anything. Safe from any thread: a window's event thread calls it
  // and then wakes the program's thread, whose sleep has no deadline while
  // held, and stops typing keys until the release.
  bool SetHeld(bool held) {
    std::lock_guard lock(mutex_);
    return held_.Set(held, RawClocks());
  }
  bool Held() const {
    std::lock_guard lock(mutex_);
    return held_.Held();
  }

  static std::int64_t NanosToClocks(std::int64_t nanos) {
    return static_cast<std::int64_t>(static_cast<__int128>(nanos) * kPitInputHz / kNanosPerSecond);
  }

 private:
  std::int64_t RawClocks() const { return NanosToClocks(MonotonicNanos() - startNanos_); }

  std::int64_t startNanos_;
  mutable std::mutex mutex_;
  HeldTime held_;
};

// Whether a sleep to this deadline, begun now, is long enough to end punctually.
inline bool EndsPunctually(std::int64_t deadlineNanos, std::int64_t marginNanos = PunctualMarginNanos()) {
  return marginNanos > 0 && deadlineNanos - MonotonicNanos() >= kPunctualFromNanos;
}

// Polls the clock through the last stretch of a punctual sleep.
inline void WatchClockUntil(std::int64_t deadlineNanos) {
  while (MonotonicNanos() < deadlineNanos) {
  }
}

inline void SleepUntilNanosPunctually(std::int64_t deadlineNanos,
                                      std::int64_t marginNanos = PunctualMarginNanos()) {
  if (!EndsPunctually(deadlineNanos, marginNanos)) {
    SleepUntilNanos(deadlineNanos);
    return;
  }
  SleepUntilNanos(deadlineNanos - marginNanos);
  WatchClockUntil(deadlineNanos);
}

}  // namespace pc::host
