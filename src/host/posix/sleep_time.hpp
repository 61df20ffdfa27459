// Nanoseconds as the timespec that POSIX's sleeps and polls take.
#pragma once

#include <time.h>

#include <cstdint>

#include "host/host_clock.hpp"

namespace pc::host {

inline timespec ToTimespec(std::int64_t nanos) {
  timespec ts{};
  ts.tv_sec = static_cast<time_t>(nanos / kNanosPerSecond);
  ts.tv_nsec = static_cast<long>(nanos % kNanosPerSecond);
  return ts;
}

}  // namespace pc::host
