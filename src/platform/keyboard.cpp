// The keyboard itself: what it makes of the keys the host saw (pressed, the
// host's own repeats, up), and its own repeat of a held key, as a PC
// keyboard repeats after power-on, on the machine's clock.
#include <algorithm>

#include "platform/machine_state.hpp"
#include "platform/run_input.hpp"

namespace pc {
using namespace detail;

namespace {

// The keyboard's set-up outlives the machine's power-on state.
KeyRepeatMode keyRepeat = KeyRepeatMode::Off;

std::int64_t RepeatDueAt() {
  return M.repeatFrom + TypematicRepeatClocks(M.repeatsDone);
}

}  // namespace

namespace detail {

bool KeyboardTakes(const Key& key) {
  switch (key.action) {
    case KeyAction::Release:
      if (M.repeating && (key.scan == 0 || key.scan == M.repeatKey.scan)) M.repeating = false;
      return false;
    case KeyAction::Repeat:
      return keyRepeat == KeyRepeatMode::Host;
    case KeyAction::Press:
      // A PC keyboard repeats the key pressed last, and only that one.
      M.repeating = keyRepeat == KeyRepeatMode::Pc && !key.ctrlBreak;
      if (M.repeating) {
        M.repeatKey = key;
        M.repeatKey.action = KeyAction::Typed;
        M.repeatFrom = M.frontEnd != nullptr ? M.frontEnd->NowClocks() : M.now;
        M.repeatsDone = 0;
        M.repeatWaitsForTick = run_input::Exact();
      }
      return true;
    case KeyAction::Typed:
      return true;
  }
  return true;
}

// One repeat per tick at most; repeats a stall skipped are not made up, as
// the keyboard would not have stored them.
bool TypeRepeatAfterTick(std::int64_t tickAt) {
  if (!M.repeating || M.repeatWaitsForTick || RepeatDueAt() > tickAt) return false;
  while (RepeatDueAt() <= tickAt) ++M.repeatsDone;
  TypeKey(M.repeatKey);
  run_input::KeyboardTyped(M.delivered, M.repeatKey);
  return true;
}

std::optional<std::int64_t> RepeatTickClocks() {
  if (!M.repeating || M.repeatWaitsForTick) return std::nullopt;
  const std::int64_t due = RepeatDueAt();
  if (M.irqPending && M.pendingTickAt >= due) return M.now;
  const std::int64_t ahead = std::max<std::int64_t>(0, due - M.nextTickAt);
  return M.nextTickAt + (ahead + M.divisor - 1) / M.divisor * M.divisor;
}

}  // namespace detail

void SetKeyRepeat(KeyRepeatMode mode) {
  keyRepeat = mode;
}

KeyRepeatMode GetKeyRepeat() {
  return keyRepeat;
}

}  // namespace pc
