// The host's steady clock as the front ends see it: interval-timer input
// clocks since the front end started, less the time the PC was held still
// (platform/held_time.hpp), and sleeping to an absolute deadline.
// Header only: both real front ends use it, the headless machine does not.
#pragma once

#include <sys/prctl.h>
#include <time.h>

#include <cerrno>
#include <cstdint>
#include <ctime>
#include <mutex>

#include "platform/held_time.hpp"
#include "platform/platform.hpp"

namespace pc::host {

inline constexpr std::int64_t kNanosPerSecond = 1'000'000'000;
inline constexpr std::int64_t kMillis = 1'000'000;  // a millisecond, in nanoseconds

inline std::int64_t MonotonicNanos() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * kNanosPerSecond + ts.tv_nsec;
}

inline timespec ToTimespec(std::int64_t nanos) {
  timespec ts{};
  ts.tv_sec = static_cast<time_t>(nanos / kNanosPerSecond);
  ts.tv_nsec = static_cast<long>(nanos % kNanosPerSecond);
  return ts;
}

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

// The default timer slack would make every tick wake late by that much, a
// good part of the program's short tick.
inline void UseFineTimerSlack() {
  prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
}

inline void SleepUntilNanos(std::int64_t deadlineNanos) {
  const timespec ts = ToTimespec(deadlineNanos);
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
  }
}

// A sleep through several ticks ends on the tick that finishes a game step
// or a wait. The host wakes a sleeper late, unevenly, and a step of exactly
// 74 ticks lies only just inside its bound (docs/PERFORMANCE.md, "Pace on the
// real clock"); so such a sleep wakes this much early and watches the clock
// for the rest. Once per game step that costs little ("CPU under Xvfb");
// single ticks are not treated so.
inline constexpr std::int64_t kPunctualMarginNanos = 300'000;
inline constexpr std::int64_t kPunctualFromNanos = 20'000'000;

// Whether a sleep to this deadline, begun now, is long enough to end punctually.
inline bool EndsPunctually(std::int64_t deadlineNanos, std::int64_t marginNanos = kPunctualMarginNanos) {
  return marginNanos > 0 && deadlineNanos - MonotonicNanos() >= kPunctualFromNanos;
}

// Polls the clock through the last stretch of a punctual sleep.
inline void WatchClockUntil(std::int64_t deadlineNanos) {
  while (MonotonicNanos() < deadlineNanos) {
  }
}

inline void SleepUntilNanosPunctually(std::int64_t deadlineNanos,
                                      std::int64_t marginNanos = kPunctualMarginNanos) {
  if (!EndsPunctually(deadlineNanos, marginNanos)) {
    SleepUntilNanos(deadlineNanos);
    return;
  }
  SleepUntilNanos(deadlineNanos - marginNanos);
  WatchClockUntil(deadlineNanos);
}

inline TimeOfDay LocalTimeOfDay() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  std::tm local{};
  const time_t seconds = ts.tv_sec;
  localtime_r(&seconds, &local);
  return TimeOfDay{static_cast<std::uint8_t>(local.tm_hour), static_cast<std::uint8_t>(local.tm_min),
                   static_cast<std::uint8_t>(local.tm_sec),
                   static_cast<std::uint8_t>(ts.tv_nsec / 10'000'000)};
}

}  // namespace pc::host
