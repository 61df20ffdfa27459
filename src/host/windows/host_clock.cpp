// The steady clock and the sleep on Windows: a high-resolution waitable
// timer where the system has one (Windows 10 1803 and later), else a plain
// one with the system's timer period at 1 ms.
#include "host/host_clock.hpp"

#include <windows.h>
// After windows.h, which it needs.
#include <timeapi.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>

namespace pc::host {
namespace {

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

// One timer per sleeping thread, closed with the thread.
class Timer {
 public:
  Timer() {
    handle_ =
        CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION, TIMER_ALL_ACCESS);
    if (handle_ == nullptr) {
      UseFineTimerSlack();
      handle_ = CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS);
    }
  }
  ~Timer() {
    if (handle_ != nullptr) CloseHandle(handle_);
  }
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;

  void SleepFor(std::int64_t nanos) {
    if (handle_ == nullptr) {
      Sleep(static_cast<DWORD>((nanos + 999'999) / 1'000'000));
      return;
    }
    LARGE_INTEGER due{};
    due.QuadPart = -std::max<std::int64_t>(1, nanos / 100);  // relative, in 100 ns units
    if (SetWaitableTimer(handle_, &due, 0, nullptr, nullptr, FALSE)) WaitForSingleObject(handle_, INFINITE);
  }

 private:
  HANDLE handle_ = nullptr;
};

// How late a sleep of `nanos` wakes, at worst over a few tries, for the
// timer and for a condition variable's timed wait (the window sleeps so).
std::int64_t WorstLateness(std::int64_t nanos) {
  constexpr int kTries = 8;
  std::int64_t worst = 0;
  for (int i = 0; i < kTries; ++i) {
    const std::int64_t deadline = MonotonicNanos() + nanos;
    SleepUntilNanos(deadline);
    worst = std::max(worst, MonotonicNanos() - deadline);
  }
  std::mutex mutex;
  std::condition_variable never;
  for (int i = 0; i < kTries; ++i) {
    const std::int64_t deadline = MonotonicNanos() + nanos;
    std::unique_lock lock(mutex);
    never.wait_until(lock, std::chrono::steady_clock::time_point{std::chrono::nanoseconds(deadline)},
                     [] { return false; });
    worst = std::max(worst, MonotonicNanos() - deadline);
  }
  return worst;
}

}  // namespace

std::int64_t MonotonicNanos() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void UseFineTimerSlack() {
  static const bool once = [] { return timeBeginPeriod(1) == TIMERR_NOERROR; }();
  static_cast<void>(once);
}

void SleepUntilNanos(std::int64_t deadlineNanos) {
  thread_local Timer timer;
  const std::int64_t left = deadlineNanos - MonotonicNanos();
  if (left > 0) timer.SleepFor(left);
}

// Windows' timers wake later than Linux's and by how much differs from one
// machine (and Wine) to the next, so the margin is measured once, at the
// first punctual sleep: the worst lateness seen, with room to spare, never
// less than Linux's 300 us nor more than 4 ms.
std::int64_t PunctualMarginNanos() {
  static const std::int64_t margin = [] {
    UseFineTimerSlack();
    const std::int64_t worst = WorstLateness(2'000'000);
    return std::clamp<std::int64_t>(worst + worst / 2, 300'000, 4'000'000);
  }();
  return margin;
}

TimeOfDay LocalTimeOfDay() {
  SYSTEMTIME local{};
  GetLocalTime(&local);
  return TimeOfDay{static_cast<std::uint8_t>(local.wHour), static_cast<std::uint8_t>(local.wMinute),
                   static_cast<std::uint8_t>(local.wSecond),
                   static_cast<std::uint8_t>(local.wMilliseconds / 10)};
}

}  // namespace pc::host
