// The emulated PC's core: the one record of all devices, the delivery of
// timer interrupts, the halts, the port bus and the program's run. The devices
// are one file each beside it (dac.cpp, interval_timer.cpp,
// interrupt_controller.cpp, vectors.cpp, keyboard_buffer.cpp, keyboard.cpp, console.cpp,
// screens.cpp, time_of_day.cpp, files.cpp, runtime.cpp).
//
// Interrupts are delivered only at calls into the platform, never in the
// middle of the program's own code, so the program sees them exactly where a
// DOS program could have been interrupted between two of its statements.
#include <algorithm>
#include <limits>

#include "platform/held_time.hpp"
#include "platform/machine_state.hpp"
#include "platform/run_input.hpp"

namespace pc {
using namespace detail;

namespace detail {

Machine M;

namespace {

// A stall longer than this (a suspended laptop, a dragged window) is not made
// up tick by tick, so the game never races to catch up.
constexpr std::int64_t kMaxBacklogClocks = kPitInputHz;

void Deliver() {
  M.inService = true;
  ++M.delivered;
  InterruptHandler handler = M.vectors[kTimerVector];
  M.inHandler = true;
  struct HandlerExit {
    ~HandlerExit() { M.inHandler = false; }
  } handlerExit;
  if (handler) handler();
}

}  // namespace

// Handlers run with interrupts off: nothing is delivered while one runs. Keys
// typed right after a tick (a recorded or replayed run, run_input.cpp) stop
// the delivery there, so the program sees them before the next tick; such a
// run gets its ticks only while the program halts.
int DeliverDue(int limit, bool halted) {
  if (M.inHandler || !M.frontEnd) return 0;
  M.frontEnd->Service();
  M.now = M.frontEnd->NowClocks();
  if (M.now - M.nextTickAt > kMaxBacklogClocks) {
    std::int64_t behind = M.now - M.nextTickAt - kMaxBacklogClocks;
    M.nextTickAt += (behind / M.divisor + 1) * M.divisor;
  }
  int delivered = 0;
  // Ticks the front end let lapse come as they would have on time: each at
  // a halt, never to a call the program makes between two of them.
  const std::int64_t nextDue = M.irqPending ? M.pendingTickAt : M.nextTickAt;
  const bool deliver = halted || (!M.ticksOnlyWhenHalted && nextDue > M.haltsOnlyUntil);
  for (bool typed = false; deliver && !typed;) {
    if (M.irqPending && !M.inService) {
      if (delivered == limit) break;
      M.irqPending = false;
      M.deliveredTickAt = M.pendingTickAt;
      Deliver();
      ++delivered;
      // The held key's repeat first: it fell due before the keys typed since.
      typed = TypeRepeatAfterTick(M.pendingTickAt);
      // Keys a recording took wait for the last of the ticks now due: those
      // before it fell due while the program halted, before the keys came.
      typed = run_input::AfterTick(M.delivered, TypeKey, M.now < M.nextTickAt) || typed;
      continue;
    }
    if (M.now >= M.nextTickAt) {
      M.pendingTickAt = M.nextTickAt;
      M.nextTickAt += M.divisor;
      M.irqPending = true;  // latched; while one is in service, later ones merge into it
      continue;
    }
    break;
  }
  if (!M.terminating && run_input::EndsNow(M.frontEnd->CloseRequested())) Terminate(255);
  return delivered;
}

namespace {

// The halts with a sleep: the only calls of SleepUntil.
void SleepAtHalt(std::int64_t deadlineClocks, bool wakeOnInput) {
  M.idlePoll = false;
  M.frontEnd->SleepUntil(deadlineClocks, wakeOnInput);
}

}  // namespace

void NotePoll(bool keyFound) {
  const bool again = !keyFound && M.idlePoll && M.idlePollGeneration == M.generation;
  M.idlePoll = !keyFound;
  M.idlePollGeneration = M.generation;
  if (again && M.frontEnd) M.frontEnd->ShowAtHalt();
}

}  // namespace detail

// ------------------------------------------------------------------ ports

void OutPort(std::uint16_t port, std::uint8_t value) {
  DeliverDue();
  switch (port) {
    case kDacWriteIndexPort:
    case kDacDataPort:
      DacOut(port, value);
      break;
    case kPitControlPort:
    case kPitCounter0Port:
      PitOut(port, value);
      break;
    case kPicCommandPort:
      PicOut(value);
      break;
    default:
      break;
  }
}

std::uint8_t InPort(std::uint16_t /*port*/) {
  DeliverDue();
  return 0xFF;
}

// ----------------------------------------------------------------- halting

void WaitForInterrupt() {
  // A halted processor resumes after one interrupt, and the program looks at
  // what it did before the next one comes. So this wait takes one tick only:
  // one already due, or the first of those that a late wake-up of the host
  // finds due. The others are delivered at the program's next call, after it
  // has seen the first; delivered together, a tick that ends a WaitTimer would
  // take the following tick with it, and the next period would last a tick longer.
  if (DeliverDue(1, true) > 0) return;
  SleepAtHalt(M.nextTickAt, true);
  DeliverDue(1, true);
}

void WaitForInterrupts(std::uint32_t count) {
  // The caller looks at nothing but what the ticks do until the last of them
  // has come, so the host sleeps once instead of once per tick; the ticks are
  // still delivered one by one, in order, when it wakes.
  const std::uint64_t target = M.delivered + count;
  DeliverDue(static_cast<int>(count), true);
  while (M.delivered < target) {
    const auto remaining = static_cast<std::int64_t>(target - M.delivered);
    const std::int64_t lastDue =
        std::max(M.nextTickAt, M.nextTickAt + (remaining - 1 - (M.irqPending ? 1 : 0)) * M.divisor);
    const std::uint64_t before = M.delivered;
    // Ticks still due (the delivery stopped for keys typed after one) come
    // without a halt: the program has not looked since the last.
    if (lastDue > M.now) SleepAtHalt(lastDue, false);
    DeliverDue(static_cast<int>(remaining), true);
    // A controller still waiting for its acknowledgement delivers nothing:
    // let the caller look again rather than sleep on.
    if (M.delivered == before && M.inService) return;
  }
}

void WaitForInput() {
  DeliverDue(std::numeric_limits<int>::max(), true);
  while (!KeyWaiting() && !M.breakFlag && !InputEnded()) {
    // Nothing reads the count meanwhile, so no wake-up per tick is needed;
    // the ticks that fell due are delivered, in order, on waking. A key that
    // waits for its tick wakes the halt when that tick is due.
    std::int64_t deadline = M.now + kPitInputHz / 2;
    if (const auto wake = run_input::WakeClocks()) deadline = std::min(deadline, *wake);
    // The held key's next repeat comes right after a tick, which wakes it.
    if (const auto repeat = RepeatTickClocks()) deadline = std::min(deadline, *repeat);
    SleepAtHalt(deadline, true);
    DeliverDue(std::numeric_limits<int>::max(), true);
  }
}

// ----------------------------------------------------------- machine side

namespace {

void Reset(FrontEnd& frontEnd, RunInput input) {
  ReleaseHeap();
  RandomHook hook = std::move(M.randomHook);
  M = Machine{};
  M.randomHook = std::move(hook);
  M.frontEnd = &frontEnd;
  StartTimeOfDay(run_input::Begin(std::move(input), frontEnd));
  M.ticksOnlyWhenHalted = run_input::Exact();
  M.now = frontEnd.NowClocks();
  M.nextTickAt = M.now + M.divisor;
  M.vectors[kTimerVector] = SystemTimerHandler();
  ClearTextScreen();
  M.textSeen = M.text;
  MarkAllVideo();
  LoadStandardColours();
}

}  // namespace

void ResetMachine(FrontEnd& frontEnd) {
  Reset(frontEnd, RunInput{});
}

int RunProgram(FrontEnd& frontEnd, const std::function<void()>& programMain) {
  return RunProgram(frontEnd, programMain, RunInput{});
}

int RunProgram(FrontEnd& frontEnd, const std::function<void()>& programMain, RunInput input) {
  Reset(frontEnd, std::move(input));
  struct RunEnd {
    ~RunEnd() {
      ReleaseHeap();
      run_input::End();
      M.randomHook = nullptr;
      // The front end may go now; calls after the run deliver no interrupts.
      M.frontEnd = nullptr;
    }
  } runEnd;
  try {
    programMain();
    Terminate(0);
  } catch (const ProgramExit& exit) {
    return exit.code;
  }
}

std::int64_t ElapsedClocks() {
  return M.now;
}

void DeliverAtHaltsOnlyUntil(std::int64_t clocks) {
  M.haltsOnlyUntil = clocks;
}

std::int64_t DeliveredTickDueClocks() {
  return M.deliveredTickAt;
}

std::int64_t TickDueClocks(std::uint64_t tick) {
  if (tick <= M.delivered) return M.now;
  // A latched request is the next tick; after it they come one divisor apart.
  std::uint64_t ahead = tick - M.delivered - 1;
  if (M.irqPending) {
    if (ahead == 0) return M.now;
    --ahead;
  }
  // Beyond any run's end (a hostile record's tick): never, not an overflow.
  const auto most = static_cast<std::uint64_t>(HeldTime::kNever - std::min(M.nextTickAt, HeldTime::kNever));
  if (ahead > most / static_cast<std::uint64_t>(M.divisor)) return HeldTime::kNever;
  return M.nextTickAt + static_cast<std::int64_t>(ahead) * M.divisor;
}

}  // namespace pc
