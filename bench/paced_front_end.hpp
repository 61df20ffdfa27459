// A front end for measuring the program from outside: the host's steady
// clock (or a virtual one, for rehearsing a run), keys pushed at given times,
// and a log of the program's bursts of screen activity.
//
// A burst is everything the program changes on the screen between two of its
// halts: one game step, one fade step, the drawing of a screen. Its start is
// the moment the front end first sees the screen generation move after a
// halt, which is the program's next platform call after its first drawing.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

#include "host/host_clock.hpp"
#include "platform/input_record.hpp"
#include "platform/machine.hpp"

namespace bench {

inline constexpr std::int64_t kNanosPerSecond = 1'000'000'000;
// One tick of the sped-up interval timer: 3276 input clocks.
inline constexpr double kTickMs = 3276.0 * 1000.0 / static_cast<double>(pc::kPitInputHz);

std::int64_t MonotonicNanos();

struct Burst {
  std::int64_t startNanos = 0;         // first screen change seen after a halt
  std::int64_t firstDacNanos = -1;     // first DAC register write seen in it
  std::uint64_t dacWrites = 0;         // complete register writes
  std::uint64_t otherChanges = 0;      // screen changes that were not DAC writes (drawing, modes)
  std::int64_t wakeNanos = 0;          // when the halt before it ended
  std::int64_t wakeDeadlineNanos = 0;  // when that halt was due to end
};

class PacedFrontEnd;

struct TypedKey {
  std::int64_t atNanos;  // when it reached the keyboard buffer
  pc::Key key;
};

// What drives the program: it hears of every finished burst and of every
// wait for a key, and answers by scheduling keys.
struct Driver {
  std::function<void(PacedFrontEnd&, const Burst&)> onBurst;
  std::function<void(PacedFrontEnd&)> onInputWait;
};

// Thrown out of the program when a virtual run goes past its time limit.
struct VirtualTimeLimit {};

class PacedFrontEnd final : public pc::FrontEnd {
 public:
  // realClock: the host's CLOCK_MONOTONIC with absolute sleeps; otherwise a
  // virtual clock that jumps to each deadline, for rehearsals.
  PacedFrontEnd(bool realClock, pc::TimeOfDay startTime, Driver driver);

  // Keys are typed at a time in nanoseconds on this front end's clock
  // (counted from its start); they are kept in order of time.
  void TypeKeyAt(std::int64_t atNanos, pc::Key key);
  std::int64_t NowNanos() const;  // since the front end started
  const std::vector<Burst>& Bursts() const { return bursts_; }
  const std::vector<TypedKey>& TypedKeys() const { return typed_; }
  void SetVirtualLimitNanos(std::int64_t limit) { virtualLimitNanos_ = limit; }
  // Real clock only: a sleep through several ticks wakes this long before its
  // deadline and polls the clock up to it (0: plain sleeps only).
  void SetSpinMarginNanos(std::int64_t margin) { spinMarginNanos_ = margin; }
  // Virtual clock only: keys are typed right after a tick and ticks come only
  // while the program halts, as in a recorded run, so that the keys with
  // their ticks (KeysAfterTicks) replay this run in the window tick for tick.
  void TypeKeysAfterTicks() { afterTicks_ = true; }
  const std::vector<pc::TickKey>& KeysAfterTicks() const { return tickKeys_; }

  // FrontEnd
  bool HasGraphicsDisplay() const override { return true; }
  std::int64_t NowClocks() override;
  void SleepUntil(std::int64_t deadlineClocks, bool wakeOnInput) override;
  void Service() override { Observe(); }
  void WriteStandardOutput(std::uint8_t) override {}
  pc::TimeOfDay StartTimeOfDay() override { return startTime_; }
  bool AfterTick(std::uint64_t tick) override;
  bool TicksOnlyWhenHalted() const override { return afterTicks_; }

 private:
  void Observe();
  void CloseBurst();
  bool PushDueKeys();
  void SleepToNanos(std::int64_t target, bool punctual);

  bool real_;
  pc::TimeOfDay startTime_;
  Driver driver_;
  std::int64_t startNanos_ = 0;
  std::int64_t virtualNanos_ = 0;
  std::int64_t virtualLimitNanos_ = 4 * 3600 * kNanosPerSecond;
  std::int64_t spinMarginNanos_ = pc::host::PunctualMarginNanos();
  std::deque<TypedKey> keys_;
  std::vector<TypedKey> typed_;
  bool afterTicks_ = false;
  std::vector<pc::TickKey> tickKeys_;
  std::vector<Burst> bursts_;
  std::uint64_t seenGeneration_ = 0;
  std::uint64_t seenDacWrites_ = 0;
  bool inBurst_ = false;
  bool haltedSinceChange_ = true;
  bool waitReported_ = false;
  bool observing_ = false;
  std::int64_t lastWake_ = 0;
  std::int64_t lastWakeDeadline_ = 0;
};

}  // namespace bench
