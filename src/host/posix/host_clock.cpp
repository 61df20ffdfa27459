// The steady clock and the sleep on a POSIX host.
#include "host/host_clock.hpp"

#include <sys/prctl.h>
#include <time.h>

#include <cerrno>
#include <ctime>

#include "host/posix/sleep_time.hpp"

namespace pc::host {

std::int64_t MonotonicNanos() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * kNanosPerSecond + ts.tv_nsec;
}

void UseFineTimerSlack() {
  prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
}

void SleepUntilNanos(std::int64_t deadlineNanos) {
  const timespec ts = ToTimespec(deadlineNanos);
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
  }
}

// Measured on Linux with the fine slack: wake-ups come well inside it.
std::int64_t PunctualMarginNanos() {
  return 300'000;
}

TimeOfDay LocalTimeOfDay() {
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
