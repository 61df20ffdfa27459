// The machine's one record, shared by the files of its devices (machine.cpp,
// dac.cpp, interval_timer.cpp, ...). ResetMachine puts the whole record back
// to its power-on state at once, so no device keeps a state of its own.
// Private to zk_platform: front ends and the program use machine.hpp and
// platform.hpp.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/machine.hpp"
#include "platform/platform.hpp"

namespace pc::detail {

inline constexpr std::uint32_t kStandardDivisor = 65536;

struct Machine {
  FrontEnd* frontEnd = nullptr;
  std::int64_t now = 0;

  // Colour DAC
  DacArray dac{};
  std::uint8_t dacIndex = 0;
  int dacComponent = 0;
  std::array<std::uint8_t, 3> dacLatch{};
  std::uint64_t dacWrites = 0;

  // Interval timer, counter 0
  std::uint8_t pitControl = 0;
  std::uint32_t divisor = kStandardDivisor;
  bool pitExpectHigh = false;
  std::uint8_t pitLow = 0;
  std::int64_t nextTickAt = 0;

  // Interrupt controller
  bool inService = false;
  bool irqPending = false;
  std::int64_t pendingTickAt = 0;    // when the latched request fell due
  std::int64_t deliveredTickAt = 0;  // when the last one delivered fell due
  // Ticks due by then come only at halts: the front end let the machine sleep past them.
  std::int64_t haltsOnlyUntil = std::numeric_limits<std::int64_t>::min();
  bool inHandler = false;
  bool ticksOnlyWhenHalted = false;  // while recording or replaying, read at reset
  std::uint64_t delivered = 0;
  std::uint64_t eois = 0;

  std::array<InterruptHandler, 256> vectors{};

  // Time of day: the given start time plus the system's own ticks since.
  TimeOfDay start{};
  std::uint32_t startBiosTicks = 0;
  std::uint64_t systemTicks = 0;

  // Keyboard
  std::array<Key, kTypeAheadCapacity> typeAhead{};
  std::size_t keyHead = 0;
  std::size_t keyCount = 0;
  bool scanPending = false;
  std::uint8_t pendingScan = 0;
  bool breakFlag = false;
  int endedReads = 0;
  // The last poll found no key, the screen then at this generation, and no
  // sleep came since: a poll again with nothing changed is a halt.
  bool idlePoll = false;
  std::uint64_t idlePollGeneration = 0;
  // The key the keyboard repeats by itself (KeyRepeatMode::Pc), pressed at
  // repeatFrom; repeatsDone of its repeats have been typed.
  bool repeating = false;
  Key repeatKey{};
  std::int64_t repeatFrom = 0;
  std::int64_t repeatsDone = 0;
  // Recording, the press is typed right after the next tick delivered: the
  // repeat counts from that tick, which the record keeps.
  bool repeatWaitsForTick = false;

  // Screens
  std::array<std::uint8_t, kTextScreenBytes> text{};
  std::array<std::uint8_t, kTextScreenBytes> textSeen{};
  CursorShape cursorShape{6, 7};
  CursorPosition cursorPos{0, 0};
  std::uint8_t videoMode = kBiosTextMode;
  std::vector<std::uint8_t> video = std::vector<std::uint8_t>(std::size_t{kScreenWidth} * kScreenHeight);
  std::uint64_t generation = 1;
  // The change count (VideoMarks) of each tile's last change, and of the
  // last change of all of them: each reader of the changes keeps the count
  // it saw last, so several may look at their own pace.
  std::array<std::uint64_t, kVideoTileCount> tileMarks{};
  std::uint64_t wholeMark = 0;

  // Runtime
  ExitProcedure exitProc = nullptr;
  bool terminating = false;
  std::unordered_map<void*, std::pair<std::uint64_t, std::size_t>> heapBlocks;
  std::uint64_t heapSequence = 0;
  std::size_t heapBytes = 0;
  std::uint64_t rngState = 0;
  RandomHook randomHook;
};

extern Machine M;

// machine.cpp: delivers the timer interrupts that have fallen due, in order,
// at most `limit` of them; returns how many it delivered.
int DeliverDue(int limit = std::numeric_limits<int>::max(), bool halted = false);
// A poll for a key (ConsoleInputReady) and what it found: polled again with
// no key and nothing changed on the screen, the program halts there.
void NotePoll(bool keyFound);

// The devices' ports (dac.cpp, interval_timer.cpp, interrupt_controller.cpp).
void DacOut(std::uint16_t port, std::uint8_t value);
void PitOut(std::uint16_t port, std::uint8_t value);
void PicOut(std::uint8_t value);

// dac.cpp
void LoadStandardColours();
// screens.cpp
void ClearTextScreen();
// Every tile changed, for every reader (a mode set, a new run).
void MarkAllVideo();
// keyboard_buffer.cpp
bool KeyWaiting();
Key PopKey();
void CheckBreak();
bool InputEnded();
// Puts a key into the type-ahead buffer (or raises the break flag).
void TypeKey(const Key& key);
// keyboard.cpp: the keyboard's own repeat. KeyboardTakes applies what the
// host saw of a key and says whether the keyboard types it; right after the
// tick that fell due at tickAt, TypeRepeatAfterTick types the held key's
// repeat when its time has come; RepeatTickClocks is when the tick comes
// that the next repeat waits for.
bool KeyboardTakes(const Key& key);
bool TypeRepeatAfterTick(std::int64_t tickAt);
std::optional<std::int64_t> RepeatTickClocks();
// time_of_day.cpp
void StartTimeOfDay(const TimeOfDay& start);
// runtime.cpp
void ReleaseHeap();

}  // namespace pc::detail
