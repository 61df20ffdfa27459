// The time of day: the front end's start time plus the system timer's ticks
// since, and the BIOS tick count behind it.
#include "platform/machine_state.hpp"

namespace pc {
using namespace detail;

namespace {

// The BIOS day: 0x1800B0 ticks of 65536 clocks.
constexpr std::uint32_t kBiosTicksPerDay = 0x1800B0;
constexpr std::uint64_t kHundredthsPerDay = 8640000;
// One BIOS tick is 65536 clocks: hundredths = ticks * 6553600 / clock rate.
constexpr std::uint64_t kClocksPerTickTimes100 = 6553600;

std::uint64_t HundredthsOfDay(const TimeOfDay& t) {
  return ((static_cast<std::uint64_t>(t.hours) * 60 + t.minutes) * 60 + t.seconds) * 100 + t.hundredths;
}

}  // namespace

void detail::StartTimeOfDay(const TimeOfDay& start) {
  M.start = start;
  M.startBiosTicks =
      static_cast<std::uint32_t>(HundredthsOfDay(start) * static_cast<std::uint64_t>(kPitInputHz) /
                                 kClocksPerTickTimes100 % kBiosTicksPerDay);
}

TimeOfDay GetTimeOfDay() {
  DeliverDue();
  // Start time plus the system ticks since, each 65536 / 1 193 182 s.
  std::uint64_t hundredths = (HundredthsOfDay(M.start) + M.systemTicks * kClocksPerTickTimes100 /
                                                             static_cast<std::uint64_t>(kPitInputHz)) %
                             kHundredthsPerDay;
  TimeOfDay t{};
  t.hundredths = static_cast<std::uint8_t>(hundredths % 100);
  t.seconds = static_cast<std::uint8_t>(hundredths / 100 % 60);
  t.minutes = static_cast<std::uint8_t>(hundredths / 6000 % 60);
  t.hours = static_cast<std::uint8_t>(hundredths / 360000);
  return t;
}

std::uint32_t BiosTickCount() {
  return static_cast<std::uint32_t>((M.startBiosTicks + M.systemTicks) % kBiosTicksPerDay);
}

void RandomizeFromTimeOfDay() {
  SeedRandom(HundredthsOfDay(GetTimeOfDay()));
}

}  // namespace pc
